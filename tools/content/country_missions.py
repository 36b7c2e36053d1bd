# The missions and races of levels 2 (the hills) and 3 (the coast), placed on their road layouts.
# Not run by itself: make_levels.py asks missions(name) and races(name) for each country level.
import importlib
import math
import sys

import country
import missions as mission_kit  # this file's missions() takes the module's name


# ---- Level 2, the hills ----------------------------------------------------------------------------
# The two races keep to the south-west quadrant (ridge road, valley road's south half, the loop's
# south-west corner) and to the east half (valley road, the loop's north-east, east and south sides).
# The deliveries and the chase start where no race runs (the loop's north-west corner and north side,
# the lake spur); the escort must keep off the loop, whose traffic would run into the motorcade, so
# it starts on the valley road, which both races drive. Destinations are live only while their
# mission runs, so they may sit on a race's roads.

HILLS_LANE = 2.0  # a lane's centre from the road's centre line, as the traffic drives it


def hills_missions():
    """Level 2's missions: what missions.freight / escort / intruder_chase return."""
    placed = hills_placements()
    hills_check(placed)
    return [mission_kit.freight('FreightNorth', *placed['FreightNorth']),
            mission_kit.freight('FreightLake', *placed['FreightLake']),
            mission_kit.escort('Escort', *placed['Escort']),
            mission_kit.intruder_chase('Intruder', *placed['Intruder'])]


def hills_placements():
    """The missions' arguments by name, in level 2's world metres (see country.HILLS)."""
    outer = country.Laid(*country.HILLS['loops'][0], closed=True).lane(HILLS_LANE, reverse=True)
    intruder_car = (outer[0][0], outer[0][1], mission_kit.heading_of(outer[0], outer[1]))
    # The motorcade: north up the valley road's northbound lane from just past the ridge road's
    # junction to a stop short of the loop, leaving start point 2 beside it in the other lane. It
    # keeps off the loop, whose traffic would run into it, and stands far enough up the road that a
    # car from start point 0 gets going before it reaches it.
    lane = HILLS_LANE
    route = [(lane, 37), (lane, 47), (lane, 57), (lane, 64)]
    return {
        # north side eastbound, round the north-east corner to the east side
        'FreightNorth': ((-42, 70, 90), (80, 28, 180)),
        # the lake spur west, the east side south, the dog-leg, the south side west
        'FreightLake': ((94, 10, 270), (-28, -90, 270)),
        'Escort': ((lane, 6, 0), [(lane, 23, 0), (lane, 15, 0)], route, (0, 54, 0), (12, 22)),
        # the chase starts half round the north-west corner; the intruder waits at the south-west one
        'Intruder': ((-71.213, 61.213, 45), intruder_car, outer),
    }


HILLS_RACES = [
    # clockwise round the south-west quadrant: the ridge road east, the valley road south, the
    # loop's south side west and its west side north
    {'name': 'Ridge Loop', 'laps': 2, 'start': (-20, 0, 90),
     'gates': [(0, -30, 180), (-25, -90, 270), (-80, -35, 0), (-50, 0, 90), (-14, 0, 90)]},
    # clockwise round the east half from the loop's south side: the valley road north, the loop's
    # north-east corner, east side and dog-leg, and the south side back
    {'name': 'Valley Run', 'laps': 2, 'start': (60, -90, 270),
     'gates': [(0, -30, 0), (0, 45, 0), (35, 70, 90), (80, 25, 180), (100, -40, 90), (54, -90, 270)]},
]


def hills_races():
    """Level 2's race layouts, in the form of make_levels.TOWN_RACES."""
    return HILLS_RACES


HILLS_CLEAR = 14.0  # m between the centres of a mission's or race's trigger and anything it must keep off


def hills_check(placed, layout=country.HILLS, races=HILLS_RACES):
    """Fails the generator when a placement is off the roads, a start or destination crowds a start
    point, siren place, gas station or another trigger, or a race's gate or entry leaves the road."""
    segments = [s for r in country.lay(layout) for s in r.segments()]

    def on_road(x, z, what):
        d = min(country.distance_to_segment(x, z, s) for s in segments)
        assert d <= country.HALF - 0.5, '%s at (%.1f, %.1f) is %.1f m off a road centre line' % (what, x, z, d)
    fixed = ([('start point', x, z) for x, z, _ in layout['starts']] + [('siren place', x, z) for x, z in layout['siren']] +
             [('gas station ' + n, x, z) for n, x, z, _ in layout['stations']])
    triggers = []
    for name, args in placed.items():
        triggers.append((name + ' start', args[0][0], args[0][1]))
        if name.startswith('Freight'):
            triggers.append((name + ' end', args[1][0], args[1][1]))
        elif name == 'Escort':
            triggers.append((name + ' end', args[3][0], args[3][1]))
            for x, z, _ in args[1]:
                on_road(x, z, name + ' car')
            for x, z in args[2]:
                on_road(x, z, name + ' route')
        else:
            for x, z in args[2]:
                on_road(x, z, name + ' route')
    for race in races:
        triggers.append((race['name'] + ' entry', race['start'][0], race['start'][1]))
        for k, (x, z, _) in enumerate(race['gates']):
            on_road(x, z, '%s gate %d' % (race['name'], k))
    for i, (what, x, z) in enumerate(triggers):
        on_road(x, z, what)
        for other, ox, oz in fixed + triggers[i + 1:]:
            assert math.hypot(x - ox, z - oz) >= HILLS_CLEAR, '%s is too close to %s' % (what, other)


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
