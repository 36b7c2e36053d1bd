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


# ---- level 3, the coast (country.COAST) ---------------------------------------------------------
# Headings in degrees, 0 along +z. The loop is laid clockwise, so its right-hand ("along") lane is
# the inner one; the open roads carry no traffic, which is why the motorcade keeps to the beach road.

COAST_LANE = 2.0  # a lane's centre from the road's centre line, as the traffic drives it

# Two races of the coast: "Coast Loop" clockwise round the whole loop over the dune jog, "Beach
# Circuit" anticlockwise round the south-west block (beach road west, the loop's west and south
# sides, the south road north). Gates on straights, on the centre line, facing the way of the race.
COAST_RACES = [
    {'name': 'Coast Loop', 'laps': 2, 'start': (-60, 80, 90),
     'gates': [(35, 110, 90), (120, 15, 180), (120, -9, 180), (35, -80, 270), (-10, -80, 270), (-100, -12, 0),
               (-100, 15, 0), (-68, 80, 90)]},
    {'name': 'Beach Circuit', 'laps': 2, 'start': (-55, 0, 270),
     'gates': [(-85, 0, 270), (-100, -45, 180), (-20, -80, 90), (10, -50, 0), (-48, 0, 270)]},
]

# The escort: two cars on the beach road west of the crossing, driving west past the south road's
# junction; the player starts behind them. Cars are (x, z, heading), the front one first.
COAST_ESCORT_CARS = [(94, COAST_LANE, 270), (102, COAST_LANE, 270)]
COAST_ESCORT_ROUTE = [(84, COAST_LANE), (70, COAST_LANE), (50, COAST_LANE), (30, COAST_LANE), (16, COAST_LANE),
                      (4, COAST_LANE), (-10, COAST_LANE), (-20, COAST_LANE)]


def coast_intruder_lane():
    """The intruder's loop: the coast loop's outer lane anticlockwise, as its traffic drives it,
    beginning at the south end of the coast road (across the level from the chase's start)."""
    loop = [r for r in country.lay(country.COAST) if r.closed][0]
    pts = loop.lane(COAST_LANE, reverse=True)
    first = min(range(len(pts)), key=lambda i: math.hypot(pts[i][0] - 122, pts[i][1] + 55))
    return pts[first:] + pts[:first]


def _coast_rect(x, z, heading, across, along):
    """The (x0, x1, z0, z1) a volume of that size covers at (x, z), turned to a heading of a quarter turn."""
    ax, az = (along, across) if heading % 180 else (across, along)
    return (x - ax / 2, x + ax / 2, z - az / 2, z + az / 2)


def _coast_gap(a, b):
    """Metres between two rectangles (0 when they touch or overlap)."""
    dx = max(a[0] - b[1], b[0] - a[1], 0)
    dz = max(a[2] - b[3], b[2] - a[3], 0)
    return math.hypot(dx, dz)


def coast_check_clear(placed, races, layout=country.COAST, margin=6.0):
    """Fails the generator when a mission's start or destination comes within `margin` metres of a
    start point, a siren place, a gas station, another mission's volume or a race's entry or gate.
    `placed` is [(name, rect)], rectangles as _coast_rect gives them."""
    # make_levels imports this file: its station geometry is looked up when the check runs
    roadside_station = getattr(sys.modules.get('__main__'), 'roadside_station', None) or importlib.import_module('make_levels').roadside_station
    car = 2.5  # a spawned car's half length
    fixed = [('start point %d' % i, (x - car, x + car, z - car, z + car)) for i, (x, z, _) in enumerate(layout['starts'])]
    fixed += [('siren place %d' % i, (x - 1.4, x + 1.4, z - 1.4, z + 1.4)) for i, (x, z) in enumerate(layout['siren'])]
    fixed += [('gas station ' + s[0], s[4]) for s in (roadside_station(*st) for st in layout['stations'])]
    for r in races:
        fixed.append(('entry of ' + r['name'], _coast_rect(*r['start'], 8, 5)))
        fixed += [('gate %d of %s' % (k, r['name']), _coast_rect(*g, 10, 1.6)) for k, g in enumerate(r['gates'])]
    for i, (name, rect) in enumerate(placed):
        for other, o in fixed + placed[i + 1:]:
            assert _coast_gap(rect, o) >= margin, '%s is %.1f m from %s' % (name, _coast_gap(rect, o), other)


def coast_missions():
    """Level 3's missions: a delivery over the dune jog to the coast road and one from the south side
    round to the west side, the escort along the beach road, and the intruder on the loop."""
    freights = [('FreightDunes', (-100, 35, 0), (120, 35, 180)), ('FreightSouth', (60, -80, 270), (-100, -30, 0))]
    escort_start, escort_end = (111, COAST_LANE, 270), (-2, 0, 270)
    chase_start = (-30, 80, 90)
    lane = coast_intruder_lane()
    car = (lane[0][0], lane[0][1], mission_kit.heading_of(lane[0], lane[1]))
    volumes = []
    for name, start, end in freights:
        volumes += [(name + ' start', _coast_rect(*start, 8, 8)), (name + ' destination', _coast_rect(*end, 10, 10))]
    volumes += [('Escort start', _coast_rect(*escort_start, 6, 8)), ('Escort destination', _coast_rect(*escort_end, 12, 26)),
                ('Intruder start', _coast_rect(*chase_start, 8, 8))]
    coast_check_clear(volumes, COAST_RACES)
    return ([mission_kit.freight(name, start, end) for name, start, end in freights] +
            [mission_kit.escort('Escort', escort_start, COAST_ESCORT_CARS, COAST_ESCORT_ROUTE, escort_end),
             mission_kit.intruder_chase('Intruder', chase_start, car, lane)])


def coast_races():
    """Level 3's race layouts."""
    return COAST_RACES


def missions(level):
    return {'Level2': hills_missions, 'Level3': coast_missions}[level]()


def races(level):
    return {'Level2': hills_races, 'Level3': coast_races}[level]()
