# The missions and races of levels 2 (the hills) and 3 (the coast), placed on their road layouts.
# Not run by itself: make_levels.py asks missions(name) and races(name) for each country level.


def hills_missions():
    """Level 2's missions: what missions.freight / escort / intruder_chase return."""
    return []


def hills_races():
    """Level 2's race layouts, in the form of make_levels.TOWN_RACES."""
    return []


def coast_missions():
    """Level 3's missions."""
    return []


def coast_races():
    """Level 3's race layouts."""
    return []


def missions(level):
    return {'Level2': hills_missions, 'Level3': coast_missions}[level]()


def races(level):
    return {'Level2': hills_races, 'Level3': coast_races}[level]()
