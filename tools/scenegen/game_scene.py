"""The game scene (build index 1): one world for all nine levels.

The ground is a 260 x 260 height field with hills; rocks, logs and walls stand about
for a creature to climb; the queen's nest is around (126, 1, 181.84). Each level has a
start point, an objective object and a group of its own objects that the result-screen
controller switches on for the level being played.
"""

import math

from make_scenes import (ACCENT, BLUE, DARK, GREEN, GREY, PANEL, RED, WHITE, button, comp, handler, label, obj,
                         panel, rect, stretch)

HUD = "HUD"
PLAY = f"{HUD}/Screens/Play"
GAME = "Game"  # the object that carries Playscreen and Levels

NEST = (126.0, 1.0, 181.84)

HILLS = [
    ((85, 85), 26, 6.0), ((175, 115), 30, 8.0), ((55, 140), 20, 5.0), ((225, 225), 28, 7.0),
    ((150, 55), 18, 3.5), ((20, 235), 30, 9.0), ((240, 30), 25, 6.5), ((95, 230), 22, 4.5),
    # The nest sits on a low rise: the game puts the queen and her guards 1 above the
    # ground's base, and they have to stand on something there.
    ((NEST[0], NEST[2]), 24, NEST[1]),
]


def ground(x, z):
    """The height of the ground at (x, z), as the Terrain component computes it."""
    h = 0.0
    for (cx, cz), radius, height in HILLS:
        d = math.hypot(x - cx, z - cz)
        if d < radius:
            h += height * (0.5 + 0.5 * math.cos(d / radius * math.pi))
    return h


def on_ground(x, above, z):
    return (x, round(ground(x, z) + above, 3), z)


FOOD0 = on_ground(40.0, 0.35, 46.5)  # level 0's food, just ahead of its start
FOOD3 = on_ground(126.0, 0.35, 164.0)  # level 3's food, between its start and the nest

# Where each level starts and what it asks for. The player keeps the rotation the scene
# gives it (facing +z), so the first objectives lie ahead of their start points. Start
# points stand a little above the ground: the creature drops onto it and takes hold.
STARTS = [on_ground(x, 0.6, z) for x, z in [
    (40.0, 40.0),     # 0: eat something
    (126.0, 168.0),   # 1: find the queen
    (112.0, 172.0),   # 2: follow the queen (west of the nest ring: a straight walk north stays clear of it)
    (126.0, 157.0),   # 3: bring food to the queen
    (200.0, 52.0),    # 4: kill every enemy
    (58.0, 196.0),    # 5: rescue a clan member
    (198.0, 196.0),   # 6: rescue another
    (126.0, 162.0),   # 7: protect the queen
    (126.0, 162.0),   # 8: endless waves
]]

# The two captives, on open ground ahead of their levels' start points and away from
# the hills, so they are seen from the start.
CAPTIVE5 = on_ground(66.0, 0.0, 215.0)
CAPTIVE6 = on_ground(199.0, 0.0, 213.0)
ENEMIES2 = [(121, 198), (131, 205)]
ANIMAL0 = (72.0, 0.9, 74.0)  # its home: 40 from level 1's start, out of the way of its food
WASP_WAYS = [[(156, 5, 146), (172, 6, 154), (168, 4, 140)], [(160, 5, 130), (176, 6, 138), (170, 5, 124)]]
TURRET = (58.0, 128.0)  # the practice range in the west: a launcher and its target
SCARECROW = (58.0, 143.0)
ENEMIES4 = [(204, 76), (212, 82), (196, 84)]

# Creatures' colliders sit on a layer of their own: rays see them (sensing, bites), but a
# locomotion body never takes one for ground, so a creature does not climb another.
CREATURE_LAYER = 8
GROUND_MASK = ~(1 << 2) & ~(1 << CREATURE_LAYER)  # every layer but "ignore rays" and creatures

# Ground enemies: a player who fights kills one in three strikes (20 each, 0.4 s apart:
# it dies at 15 % of its bar), while one that stands among three of them is bitten to
# death in about half a minute. Within its reach a player nearer than 8 is bitten, never chased.
ENEMY_HEALTH = 60.0
ENEMY_REACH = 4.0
ENEMY_BITE = 6.0
RAIDER_HEALTH = 100.0
RAIDER_BITE = 10.0

ROCKS = [  # position (x, z), size (x, y, z), yaw
    ((48, 52), (3.0, 2.0, 2.5), 20), ((30, 50), (2.0, 1.4, 2.0), 50), ((56, 36), (4.0, 2.6, 3.0), 10),
    ((110, 150), (3.5, 2.2, 3.0), 35), ((142, 152), (2.6, 1.8, 2.6), 70), ((205, 70), (3.0, 2.0, 3.0), 5),
    ((70, 210), (2.5, 1.6, 2.5), 40), ((190, 205), (3.2, 2.2, 2.8), 15), ((100, 110), (5.0, 3.0, 4.0), 25),
    ((160, 200), (2.8, 2.0, 3.4), 60), ((230, 150), (4.0, 2.5, 3.5), 30), ((30, 120), (3.0, 2.0, 3.0), 80),
]
LOGS = [  # position (x, z), length, radius, yaw
    ((44, 60), 7.0, 0.6, 90), ((120, 140), 9.0, 0.7, 20), ((210, 90), 8.0, 0.6, 60), ((80, 190), 6.0, 0.5, 0),
    ((170, 170), 10.0, 0.8, 45),
]
WALLS = [  # position (x, z), size (x, y, z), yaw
    ((34, 44), (0.6, 3.0, 6.0), 0), ((150, 175), (0.8, 3.5, 8.0), 0), ((100, 180), (0.8, 3.0, 7.0), 0),
    ((205, 40), (8.0, 3.0, 0.8), 0),
]

ROCK = [0.48, 0.46, 0.44, 1]
WOOD = [0.45, 0.3, 0.16, 1]
WALL = [0.55, 0.5, 0.42, 1]
FOOD = [0.85, 0.2, 0.15, 1]
ENEMY = [0.35, 0.05, 0.05, 1]
QUEEN = [0.85, 0.65, 0.2, 1]
GUARD = [0.55, 0.35, 0.15, 1]
CLAN = [0.3, 0.2, 0.1, 1]

# The companions, each with a dead body of its own look.
COMPANIONS = [("Queen", QUEEN, 1.8), ("Guard0", GUARD, 1.2), ("Guard1", GUARD, 1.2), ("ClanMember", CLAN, 0.9),
              ("Clan1", CLAN, 0.9), ("Clan2", CLAN, 0.9)]

CHARACTERS = [
    {"color": [0.35, 0.22, 0.12, 1], "size": 1.0},
    {"color": [0.62, 0.12, 0.1, 1], "size": 1.2},
    {"color": [0.15, 0.32, 0.55, 1], "size": 0.9},
]

CREATURE_STATES = [
    {"name": "attack", "pose": "attack", "when_bool": "Attack"},
    {"name": "run", "pose": "run", "when_bool": "runn"},
    {"name": "walk", "pose": "walk", "when_bool": "walk"},
    {"name": "walk_to", "pose": "walk", "when_bool": "Walk"},
    {"name": "idle", "pose": "idle"},
]


def world():
    ground = comp("Terrain", size=[260, 260], cell=2.0, base_height=0.0,
                  hills=[{"center": list(c), "radius": r, "height": h} for c, r, h in HILLS],
                  color=[0.36, 0.55, 0.25, 1])
    children = []
    for i, ((x, z), size, yaw) in enumerate(ROCKS):
        children.append(obj(f"Rock{i}", position=[x, size[1] / 2 - 0.1, z], rotation=[0, yaw, 0], nav_static=True,
                            components=[comp("BoxCollider", size=list(size)),
                                        comp("MeshRenderer", mesh="box", color=ROCK, size=list(size))]))
    for i, ((x, z), length, radius, yaw) in enumerate(LOGS):
        children.append(obj(f"Log{i}", position=[x, radius, z], rotation=[0, yaw, 90], components=[
            comp("CapsuleCollider", radius=radius, height=length, direction=1),
            comp("MeshRenderer", mesh="cylinder", color=WOOD, size=[radius * 2, length / 2, radius * 2])]))
    for i, ((x, z), size, yaw) in enumerate(WALLS):
        children.append(obj(f"Wall{i}", position=[x, size[1] / 2, z], rotation=[0, yaw, 0], nav_static=True,
                            components=[comp("BoxCollider", size=list(size)),
                                        comp("MeshRenderer", mesh="box", color=WALL, size=list(size))]))
    children.append(launcher("Launcher", "World/Launcher", "player_trajectory", on_ground(TURRET[0], 0.1, TURRET[1]),
                             "World/Scarecrow", switched_on=True))
    children.append(obj("Scarecrow", position=list(on_ground(SCARECROW[0], 0.6, SCARECROW[1])), components=[
        comp("MeshRenderer", mesh="box", color=[0.7, 0.6, 0.3, 1], size=[0.4, 1.2, 0.4])]))
    children.append(obj("Reference", position=[130, 0.5, 130], components=[
        comp("MeshRenderer", mesh="box", color=[0.6, 0.6, 0.65, 1], size=[0.6, 0.6, 0.6])]))
    return obj("World", nav_static=True, components=[ground], children=children)


def nest():
    x, y, z = NEST
    stones = []
    for i in range(10):
        a = math.radians(-55.8 + i * 32.4)  # a ring with its gap to the south (-z), where players come from
        sx, sz = x + 9 * math.cos(a), z + 9 * math.sin(a)
        stones.append(obj(f"Stone{i}", position=on_ground(sx, 0.5, sz),
                          rotation=[0, i * 37, 0], nav_static=True, components=[
                              comp("BoxCollider", size=[1.6, 1.2, 1.4]),
                              comp("MeshRenderer", mesh="box", color=[0.5, 0.42, 0.3, 1], size=[1.6, 1.2, 1.4])]))
    homes = [obj(f"GuardHome{i}", position=on_ground(x + dx, 0.35, z + 5), components=[
        comp("MeshRenderer", mesh="sphere", color=[0.5, 0.38, 0.22, 1], size=[2.2, 0.9, 2.2])]) for i, dx in
        enumerate((-4.0, 4.0))]
    # Thick enough to cover the rise's curve under it.
    mound = obj("Mound", position=on_ground(x, 0.0, z + 2), components=[
        comp("MeshRenderer", mesh="cylinder", color=[0.45, 0.33, 0.2, 1], size=[6, 0.12, 6])])
    # A moth that hovers and trembles over the nest; nothing else moves it.
    moth = obj("Moth", position=[x, 7.0, z - 4.0], components=[
        comp("CameraShake", bigRadius=1.5, bigSpeed=0.4, smallRadius=0.25, smallSpeed=2.5),
        comp("MeshRenderer", mesh="sphere", color=[0.9, 0.85, 0.6, 1], size=[0.5, 0.25, 0.7])])
    return obj("Nest", children=stones + homes + [mound, moth])


def health_canvas(bar_color=(0.2, 0.8, 0.25, 1), height=1.4):
    return obj("Canvas", position=[0, height, 0], scale=[0.01, 0.01, 0.01], components=[
        comp("Canvas", render_mode="world"), rect((0.5, 0.5), (0, 0), (120, 14))], children=[
        obj("Bar", components=[stretch(), comp("Image", color=list(bar_color), fill_amount=1.0)])])


def sensors(count=3, angle=20):
    out = []
    for i in range(count):
        yaw = (i - (count - 1) / 2) * angle
        out.append(obj(f"Sensor{i}", position=[0, 0.3, 0.4], rotation=[0, yaw, 0]))
    return obj("Sensors", children=out)


def creature_body(color, size):
    """A creature's drawn body: a child named "Body", so a dead body can take its pose."""
    return obj("Body", components=[comp("CreatureVisual", color=color, size=size)])


def dead_body(name, color, size):
    """The template a creature leaves when it dies: its bones carry the living creature's
    child names (the root and "Body"), and it lies in the dead pose."""
    return obj(name, children=[obj("Body", components=[comp("CreatureVisual", color=color, size=size, dead=True)])])


def companion(name, tag, position, color, size, health, team_fields, agent_enabled=False, attack_power=10.0):
    fields = dict(Health=health, Maxhealth=health, Attack_Distance=10.0, Attack_Power=attack_power,
                  Phealthbar=f"{name}/Canvas/Bar", Ray_rotater=[f"{name}/Sensors/Sensor{i}" for i in range(3)])
    fields.update(team_fields)
    return obj(name, tag=tag, layer=CREATURE_LAYER, position=list(position), components=[
        comp("Team", **fields),
        comp("NavMeshAgent", enabled=agent_enabled, speed=3.5, stopping_distance=1.5, radius=0.5 * size),
        comp("Animator", states=CREATURE_STATES),
        comp("DamageManager", deadbody=[f"#{name}Dead"]),
        comp("CapsuleCollider", radius=0.4 * size, height=1.2 * size, direction=2),
    ], children=[creature_body(color, size), health_canvas(height=0.9 * size + 0.4), sensors()])


def enemy(name, position, path, attack_distance=ENEMY_REACH, health=ENEMY_HEALTH, yaw=180, active=None,
          color=None, size=1.1, dead="#EnemyDead"):
    return obj(name, tag="enemy", layer=CREATURE_LAYER, position=list(position), rotation=[0, yaw, 0], active=active,
               components=[
        comp("Enemy_Script", healthbar=f"{path}/Canvas/Bar", health=health, maxhealth=health,
             attack_distance=attack_distance, attack_power=ENEMY_BITE, firerate=True,
             Ray_rotater=[f"{path}/Sensors/Sensor{i}" for i in range(3)]),
        comp("NavMeshAgent", speed=3.0, stopping_distance=1.2),
        comp("Animator", states=CREATURE_STATES),
        comp("Rigidbody", is_kinematic=True, use_gravity=False),
        comp("DamageManager", deadbody=[dead]),
        comp("CapsuleCollider", radius=0.45, height=1.3, direction=2),
    ], children=[creature_body(color or ENEMY, size), health_canvas(bar_color=(0.85, 0.2, 0.15, 1)), sensors()])


def clan_walker(name, path, position, color=CLAN, size=0.8):
    """A clan creature on a locomotion body of its own that keeps pace beside the player.
    It has no collider: it never stands between the player's sensing rays and the food."""
    return obj(name, position=list(position), components=[
        comp("LocomotionBody", walk_speed=3.0, run_speed=6.0, turn_speed=8.0, layer_mask=GROUND_MASK),
        comp("Animator", states=CREATURE_STATES),
        comp("clan", spider=path, Player="Player", player_spider="Player"),
    ], children=[creature_body(color, size)])


def scout(name, path, position, point, zone_at):
    """A clan member sent ahead by a scene event: when the player first comes near the
    zone, it walks to `point`."""
    return [
        obj(name, position=list(position), components=[
            comp("NavMeshAgent", speed=4.0, stopping_distance=1.0, radius=0.4),
            comp("Animator", states=CREATURE_STATES),
            comp("player_member"),
        ], children=[creature_body([0.4, 0.3, 0.15, 1], 0.85)]),
        obj(f"{name}Point", position=list(point)),
        obj(f"{name}Zone", position=list(zone_at), components=[
            comp("OrderZone", member=path, point=f"{path}Point", radius=6.0)]),
    ]


ANIMAL_CLIPS = [{"name": "bite", "length": 1.2, "loop": False}, {"name": "walk", "length": 1.0, "loop": True},
                {"name": "run", "length": 0.6, "loop": True}, {"name": "rest", "length": 2.0, "loop": True}]


def animal(name, path, home, color=(0.42, 0.4, 0.38, 1), size=1.5):
    """A wild animal that roams near where it appears and bites a player who comes close."""
    return obj(name, layer=CREATURE_LAYER, position=list(home), components=[
        comp("LegacyAnimation", clips=ANIMAL_CLIPS),
        comp("AudioSource", play_on_awake=False),
        comp("NavMeshAgent", speed=2.0, stopping_distance=0.5, radius=0.6),
        comp("Rigidbody", is_kinematic=True, use_gravity=False),
        comp("floatinghealth", enabled=False, health=80.0, healthBar=f"{path}/Canvas/Bar"),
        comp("randommove", walkingrange=8),
        comp("EnemyAI", firepoint=f"{path}/Mouth", attack="bite", Walk="walk", Run="run", idle="rest",
             this_animal_sound="sounds/bite.wav", Isgrounded=True),
        comp("CapsuleCollider", radius=0.5, height=1.6, direction=2),
    ], children=[creature_body(list(color), size), health_canvas(bar_color=(0.9, 0.55, 0.1, 1), height=1.3),
                 obj("Mouth", position=[0, -0.1, 0.7])])


def wasp(name, path, position, waypoints):
    """A flying enemy that patrols its waypoints in the air and strikes a player who comes near."""
    return [obj(name, layer=CREATURE_LAYER, position=list(position), components=[
        comp("Rigidbody", is_kinematic=True, use_gravity=False),
        comp("SphereCollider", radius=0.5),
        comp("floating_enemy", Way_Points=[f"{path}Way{i}" for i in range(len(waypoints))], speed=4.0,
             rotation=1.5, orignalspeed=4.0, stoping_speed=0.8, healthbar=f"{path}/Canvas/Bar",
             canvas=f"{path}/Canvas", point=path, Ray_rotater=[f"{path}/Sensors/Sensor{i}" for i in range(3)],
             health=150.0, attack_Enemy_dist=12.0, attack_power=5.0),
    ], children=[obj("Body", components=[comp("CreatureVisual", color=[0.75, 0.62, 0.1, 1], size=0.9)]),
                 health_canvas(bar_color=(0.9, 0.8, 0.1, 1), height=0.9), sensors()])] + [
        obj(f"{name}Way{i}", position=list(p)) for i, p in enumerate(waypoints)]


def shell_template(name, tag):
    """A shell: flies its arc under gravity through the creatures it hurts (what its tag
    says), bursts on the ground, and is gone 4 s later at the latest."""
    return obj(name, tag=tag, components=[
        comp("Rigidbody", mass=0.2, drag=0.0, angular_drag=0.0),
        comp("SphereCollider", radius=0.3, is_trigger=True),
        comp("self_destruct"),
        comp("ShellBurst"),
        comp("MeshRenderer", mesh="sphere", color=[1.0, 0.45, 0.1, 1], size=[0.3, 0.3, 0.3]),
    ])


def launcher(name, path, kind, base_at, target, switched_on=None):
    """A gun on a turning base: the base turns to the target, the barrel rises and fires."""
    fields = dict(target=target, parent=path, shell="#FireShell", shell_position=f"{path}/Barrel/Muzzle")
    if switched_on is not None:
        fields["Can_attack"] = switched_on
    return obj(name, position=list(base_at), components=[
        comp("MeshRenderer", mesh="cylinder", color=[0.3, 0.3, 0.32, 1], size=[0.9, 0.25, 0.9])], children=[
        obj("Barrel", position=[0, 0.5, 0], components=[
            comp(kind, **fields),
            comp("MeshRenderer", mesh="box", color=[0.2, 0.2, 0.22, 1], size=[0.25, 0.25, 1.4], offset=[0, 0, 0.5])],
            children=[obj("Muzzle", position=[0, 0, 0])])])


def food(name, position, radius=0.3, color=FOOD):
    return obj(name, tag="pick", position=list(position), components=[
        comp("Rigidbody", mass=0.2, angular_drag=2.0),  # comes to rest instead of rolling on for ever
        comp("SphereCollider", radius=radius),
        comp("MeshRenderer", mesh="sphere", color=color, size=[radius * 2] * 3),
    ])


def leaf(name, food_position, food_radius, width=1.4, thickness=0.1):
    """A level leaf lying on the ground, its top just under a food object's bottom."""
    x, y, z = food_position
    top = y - food_radius
    return obj(name, position=[x, top - thickness / 2, z], components=[
        comp("BoxCollider", size=[width, thickness, width]),
        comp("MeshRenderer", mesh="box", color=[0.3, 0.45, 0.15, 1], size=[width, thickness, width]),
    ])


def trail(x, z_from, z_to, pieces=10):
    """Level 2's path north from the nest: short flat pieces laid along the ground."""
    step = (z_to - z_from) / pieces
    out = []
    for i in range(pieces):
        z0, z1 = z_from + i * step, z_from + (i + 1) * step
        rise = ground(x, z1) - ground(x, z0)
        # A plane faces +y; pitched about x it follows the slope along z.
        pitch = -math.degrees(math.atan2(rise, step))
        out.append(obj(f"Piece{i}", position=on_ground(x, 0.03, (z0 + z1) / 2), rotation=[pitch, 0, 0], components=[
            comp("MeshRenderer", mesh="plane", color=[0.5, 0.42, 0.3, 1], size=[0.3, 1, step / 10 + 0.01])]))
    return obj("Trail", children=out)


# South of level 0's start, off every level's way: a camp where two scouts idle and
# patrol a ring of checkpoints, chase a player they see and stand to face one that
# comes close; beside it a rover that drives between waypoints when the player walks
# into one of its zones, and a critter that keeps away from the player.
CAMP = (40.0, 20.0)
SCOUT = [0.32, 0.42, 0.3, 1]
ROVER = [0.55, 0.5, 0.2, 1]
CRITTER = [0.6, 0.45, 0.35, 1]
# Triggers of the state machine, each leading into its pose; the pose holds until the next.
NPC_STATES = [
    {"name": "attack", "pose": "attack", "when_trigger": "isShooting"},
    {"name": "run", "pose": "run", "when_trigger": "isRunning"},
    {"name": "walk", "pose": "walk", "when_trigger": "isWalking"},
    {"name": "idle", "pose": "idle", "when_trigger": "isIdle"},
]
# The rover's waypoints in list order: 0 is the ruin, 2 the helicopter, 5 behind it.
# They are named as the labels number them when they go ("WP001", ...), so paths to
# them stay the same.
WAYPOINTS = [(52, 12), (62, 9), (71, 16), (67, 27), (56, 25), (79, 24)]
WP_LINKS = [(0, 1, "BI"), (1, 2, "BI"), (2, 3, "UNI"), (3, 4, "BI"), (4, 0, "BI"), (2, 5, "BI"), (5, 3, "UNI")]
# Zones on the way from level 0's start to the camp, and the rover's move for each.
ZONES = [("ZoneHeli", (40, 33), "GoToHeli"), ("ZoneBehindHeli", (47, 26), "GoBehindHeli"),
         ("ZoneRuin", (33, 26), "GoToRuin")]


def camp():
    cx, cz = CAMP
    checkpoints = []
    for i in range(6):
        a = math.radians(90 - i * 60)  # clockwise from the north
        checkpoints.append(obj(f"Checkpoint{i + 1}", tag="Checkpoint",
                               position=on_ground(cx + 7 * math.cos(a), 0.0, cz + 7 * math.sin(a))))
    scouts = []
    for i, (x, z, yaw) in enumerate([(cx - 3, cz - 2, 0), (cx + 3, cz + 1, 90)]):
        path = f"Camp/Scout{i}"
        scouts.append(obj(f"Scout{i}", position=on_ground(x, 0.0, z), rotation=[0, yaw, 0], components=[
            comp("NavMeshAgent", speed=2.0, stopping_distance=0.5, radius=0.45),
            comp("Animator", states=NPC_STATES),
            comp("AI", player="Player", Ray_rotater=[f"{path}/Sensors/Sensor{k}" for k in range(3)]),
            comp("CreatureVisual", color=SCOUT, size=1.0),
        ], children=[sensors()]))
    fire = obj("Campfire", position=on_ground(cx, 0.15, cz), components=[
        comp("MeshRenderer", mesh="cylinder", color=[0.35, 0.25, 0.15, 1], size=[1.4, 0.08, 1.4])])
    return obj("Camp", children=checkpoints + scouts + [fire])


def waypoints():
    wps = []
    for i, (x, z) in enumerate(WAYPOINTS):
        wps.append(obj(f"WP{i + 1:03d}", tag="wp", position=on_ground(x, 0.0, z), components=[
            comp("SphereCollider", radius=0.4),
            comp("MeshRenderer", mesh="sphere", color=[0.9, 0.9, 0.3, 1], size=[0.5, 0.5, 0.5])],
            children=[obj("Label", position=[0, 1.0, 0], components=[
                comp("TextMesh", text=f"WP{i + 1:03d}", color=[1, 1, 0.6, 1]), comp("WaypointDebug")])]))
    names = [f"WayPoints/WP{i + 1:03d}" for i in range(len(WAYPOINTS))]
    links = [{"node1": names[a], "node2": names[b], "dir": d} for a, b, d in WP_LINKS]
    manager = obj("WayPoints", components=[comp("WPManager", waypoints=names, links=links)], children=wps)
    x, z = WAYPOINTS[0]
    rover = obj("Rover", position=on_ground(x - 3, 0.0, z - 2), components=[
        comp("FollowPath", wpManager="WayPoints"),
        comp("CreatureVisual", color=ROVER, size=1.6),
    ])
    # On the layer rays ignore: no sensing ray of a creature stops at a zone.
    zones = [obj(name, position=on_ground(x, 0.8, z), layer=2, components=[
        comp("BoxCollider", size=[3, 1.6, 3], is_trigger=True),
        comp("ZoneEvent", on_enter=[handler("Rover", "FollowPath", op)]),
        # A patch of trodden earth marks the zone.
        comp("MeshRenderer", mesh="plane", color=[0.5, 0.44, 0.3, 1], size=[0.25, 1, 0.25], offset=[0, -0.77, 0]),
    ]) for name, (x, z), op in ZONES]
    critter = obj("Critter", position=on_ground(26.0, 0.0, 16.0), components=[
        comp("NavMeshAgent", speed=3.0, radius=0.3),
        comp("Bot", target="Player"),
        comp("CreatureVisual", color=CRITTER, size=0.6),
    ])
    return [manager, rover, critter] + zones


def level_groups():
    groups = []
    # 0: something to eat just ahead of the start, and a berry further off.
    # Two clan creatures keep pace beside the player; a wild animal roams off to the north-east.
    groups.append([food("Food0", FOOD0), food("Berry", on_ground(47.0, 0.3, 44.0), 0.25, [0.55, 0.1, 0.5, 1])] + [
        clan_walker(f"Clan{i}", f"LevelGroups/Level0/Clan{i}", on_ground(x, 0.6, 38.0)) for i, x in enumerate((37.0, 43.0))]
        + [animal("Animal0", "LevelGroups/Level0/Animal0", on_ground(*ANIMAL0))])
    # 1: the queen is the goal; a scout runs ahead to the nest once the player sets off.
    base = "LevelGroups/Level1"
    # Off to the east two flying enemies patrol in the air, and a turret fires at one.
    groups.append(scout("Scout", f"{base}/Scout", on_ground(121.0, 0.0, 166.0), on_ground(122.0, 0.0, 176.0),
                        on_ground(126.0, 0.0, 168.0))
                  + wasp("Wasp0", f"{base}/Wasp0", on_ground(160.0, 4.0, 150.0), WASP_WAYS[0])
                  + wasp("Wasp1", f"{base}/Wasp1", on_ground(165.0, 5.0, 135.0), WASP_WAYS[1])
                  + [launcher("Turret", f"{base}/Turret", "machine_gun", on_ground(150.0, 0.1, 128.0), f"{base}/Wasp1")])
    # 2: two enemies wait beside the trail; the queen's party sights them on the way.
    base = "LevelGroups/Level2"
    groups.append([trail(126.0, 185.0, 215.0)] + [
        enemy(f"Enemy{i}", on_ground(x, 0.7, z), f"{base}/Enemy{i}") for i, (x, z) in enumerate(ENEMIES2)])
    # 3: food on the way to the nest, to be carried the rest of the way. It lies on the
    # nest's rise, so a flat leaf under it keeps it from rolling back down the slope.
    groups.append([leaf("Leaf3", FOOD3, 0.3), food("Food3", FOOD3)] + [
        clan_walker(f"Clan{i}", f"LevelGroups/Level3/Clan{i}", on_ground(x, 0.6, 155.0)) for i, x in enumerate((123.0, 129.0))])
    base = "LevelGroups/Level4"
    groups.append([enemy(f"Enemy{i}", on_ground(x, 0.7, z), f"{base}/Enemy{i}") for i, (x, z) in
                   enumerate(ENEMIES4)])
    base = "LevelGroups/Level5"
    groups.append([enemy(f"Enemy{i}", on_ground(x, 0.7, z), f"{base}/Enemy{i}") for i, (x, z) in
                   enumerate([(64, 206), (74, 204)])])
    base = "LevelGroups/Level6"
    groups.append([enemy(f"Enemy{i}", on_ground(x, 0.7, z), f"{base}/Enemy{i}") for i, (x, z) in
                   enumerate([(204, 206), (214, 204)])])
    groups.append([])
    groups.append([])
    return obj("LevelGroups", children=[obj(f"Level{i}", active=False, children=g) for i, g in enumerate(groups)])


def templates():
    kinds = [("EnemyAnt", ENEMY, 1.0), ("EnemyBeetle", [0.1, 0.12, 0.2, 1], 1.3), ("EnemySpider", [0.2, 0.2, 0.2, 1], 1.1),
             ("EnemyWasp", [0.7, 0.6, 0.1, 1], 0.9)]
    out = []
    for name, color, size in kinds:
        out.append(enemy(name, (0, 0.7, 0), f"#{name}", attack_distance=12.0, health=50.0 * size, color=color,
                         size=size, dead=f"#{name}Dead"))
        out.append(dead_body(f"{name}Dead", color, size))
    # Level 7's raiders come one by one from the south, past the level's start, and bite
    # harder than the guards can bear alone.
    raider = enemy("EnemyRaider", (0, 0.7, 0), "#EnemyRaider", attack_distance=12.0, health=RAIDER_HEALTH,
                   color=[0.45, 0.08, 0.05, 1], size=1.25, dead="#EnemyRaiderDead")
    for c in raider["components"]:
        if c["type"] == "Enemy_Script":
            c["attack_power"] = RAIDER_BITE
    out.append(raider)
    out.append(dead_body("EnemyRaiderDead", [0.45, 0.08, 0.05, 1], 1.25))
    out.append(dead_body("EnemyDead", ENEMY, 1.1))
    out.append(shell_template("FireShell", "Fire_Attack"))
    for name, color, size in COMPANIONS:
        out.append(dead_body(f"{name}Dead", color, size))
    return out


def player():
    bodies = [obj(f"Body{i}", active=False, components=[comp("CreatureVisual", color=c["color"], size=c["size"])])
              for i, c in enumerate(CHARACTERS)]
    fields = dict(
        Phealthbar=f"{PLAY}/Health/Bar",
        Spiders_Player=[f"Player/Body{i}" for i in range(3)],
        spider="Player",
        which_is_slected="Clan2",
        Ray_rotater=[f"Player/Sensors/Sensor{i}" for i in range(3)],
        Slot="Player/Slot",
        Joystick=f"{PLAY}/Joystick",
        Eat_btn=f"{PLAY}/Eat",
        Pick_Btn=f"{PLAY}/Pick",
        audioSource_player="Player",
        attack_sound="sounds/attack.wav",
    )
    return obj("Player", tag="Player", position=list(STARTS[0]), components=[
        comp("LocomotionBody", walk_speed=3.0, run_speed=6.0, turn_speed=8.0, layer_mask=GROUND_MASK),
        comp("Animator", states=CREATURE_STATES),
        comp("SpiderController", spider="Player", smoothCam="MainCamera"),
        comp("Player_control", **fields),
        comp("CapsuleCollider", radius=0.35, height=1.0, direction=2),
        comp("AudioSource", play_on_awake=False),
        # Flashes, the red screen edge, rumble and the sounds of hits, bites, eating,
        # deaths and a cleared level.
        comp("Feedback", player="Player", source="Player", hit_sound="sounds/hit.wav", hurt_sound="sounds/hurt.wav",
             eat_sound="sounds/eat.wav", death_sound="sounds/death.wav", cleared_sound="sounds/cleared.wav"),
    ], children=bodies + [
        # What an animal's bite meets: a low box round the legs, wider than the body, so a
        # bite from near the ground finds it first. The player's one Player_control is on the
        # root; the bite finds it from here.
        obj("Feet", tag="Player_coll", position=[0, -0.2, 0], components=[comp("BoxCollider", size=[0.9, 0.2, 1.1])]),
        obj("Sensors", children=[obj(f"Sensor{i}", position=[dx, 0.1, 0.3], rotation=[0, yaw, 0])
                                 for i, (dx, yaw) in enumerate(((-0.15, -12), (0.0, 0), (0.15, 12)))]),
        obj("Slot", position=[0, 0.8, -0.1]),  # above the capsule: dropped food falls clear of the back
    ])


def screens():
    def screen_button(name, caption, position, operation, argument=None, color=ACCENT, anchor=(0.5, 0.5),
                      size=(240, 64), then=None, pausing=None):
        # pausing: "Pause" or "Resume" of the scene's Pausing, which the result screens
        # cannot do (their time stop is for good); a resume comes before the screen change.
        calls = [handler(GAME, "Playscreen", operation, argument)]
        if then:
            calls.append(handler(GAME, "Playscreen", *then))
        if pausing == "Pause":
            calls.append(handler(GAME, "Pausing", "Pause"))
        elif pausing == "Resume":
            calls.insert(0, handler(GAME, "Pausing", "Resume"))
        return button(name, caption, anchor, position, size, color=color, on_click=calls)

    player_ops = lambda op: [handler("Player", "Player_control", op)]  # noqa: E731
    play = panel("Play", [
        obj("Joystick", components=[rect((0, 0), (170, 170), (240, 240)), comp("Image", color=[1, 1, 1, 0.12]),
                                    comp("Joystick", dead_zone=0.1)]),
        button("Attack", "Attack", (1, 0), (-110, 120), (140, 140), color=RED, font=28,
               on_press=player_ops("Attack"), on_release=player_ops("attack_false")),
        button("Eat", "Eat", (1, 0), (-270, 90), (120, 90), color=GREEN,
               on_press=player_ops("Eat_true"), on_release=player_ops("Eat_false")),
        button("Pick", "Carry", (1, 0), (-270, 200), (120, 80), color=BLUE, on_click=player_ops("For_object_pick")),
        button("Member", "Member", (1, 0), (-110, 270), (130, 60), color=GREY, font=22,
               on_click=player_ops("Select_member")),
        button("Follow", "Follow", (1, 0), (-110, 340), (130, 60), color=GREY, font=22,
               on_click=player_ops("Player_follow_btn")),
        button("Run", "Run", (1, 0), (-400, 70), (110, 70), color=[0.6, 0.45, 0.15, 1], font=24,
               extra=[comp("KeyButton", key="LeftShift")]),
        button("Drop", "Let go", (1, 0), (-400, 160), (110, 70), color=[0.35, 0.35, 0.5, 1], font=22,
               extra=[comp("KeyButton", key="Space")]),
        # The top edge: health and under it the objective on the left, pause on the right;
        # the banner ad takes the middle. The objective stays off the middle of the view,
        # where the horizon and most objectives are.
        screen_button("Pause", "II", (-62, -50), "Screen_", 1, color=GREY, anchor=(1, 1), size=(84, 64),
                      pausing="Pause"),
        obj("Health", components=[rect((0, 1), (130, -40), (200, 26)), comp("Image", color=DARK)], children=[
            obj("Bar", components=[stretch(), comp("Image", color=[0.25, 0.8, 0.3, 1], fill_amount=1.0)])]),
        # Levels that write no objective of their own (the endless waves) show this one.
        label("Objective", "Hold off the waves", (0, 1), (270, -96), (480, 70), font=28, color=WHITE, align="left"),
        # A tag with the distance on it: the distance stays readable when the marker is
        # held at an edge of the screen.
        obj("Marker", components=[rect((0, 0), (0, 0), (64, 34)), comp("Image", color=[1.0, 0.85, 0.2, 0.9])],
            children=[obj("Distance", components=[stretch(), comp("Text", text="", font_size=24,
                                                                  color=[0.15, 0.1, 0.02, 1],
                                                                  alignment="center")])]),
    ], color=[0, 0, 0, 0])
    pause = panel("Pause", [
        label("Heading", "Paused", (0.5, 0.5), (0, 150), (600, 80), font=56),
        screen_button("Resume", "Resume", (0, 60), "Screen_", 0, color=GREEN, pausing="Resume"),
        screen_button("Restart", "Restart", (0, -20), "Restart"),
        screen_button("Home", "Menu", (0, -100), "Home", color=GREY),
        # Back to playing first, which takes this panel away, then the stopped screen.
        screen_button("Stop", "Stop the level", (0, -180), "Screen_", 0, color=RED, then=("Screen_", 4),
                      pausing="Resume"),
    ], active=False)
    failed = panel("Failed", [
        label("Heading", "Level failed", (0.5, 0.5), (0, 120), (700, 90), font=60, color=[1, 0.5, 0.4, 1]),
        screen_button("Restart", "Try again", (0, 10), "Restart", color=GREEN),
        screen_button("Home", "Menu", (0, -70), "Home", color=GREY),
    ], active=False, color=[0.15, 0.03, 0.03, 0.8])
    cleared = panel("Cleared", [
        label("Heading", "Level cleared!", (0.5, 0.5), (0, 150), (700, 90), font=60, color=ACCENT),
        label("Reward", "+100 coins", (0.5, 0.5), (0, 80), (500, 50), font=34),
        screen_button("Next", "Next", (0, 0), "Clear", color=GREEN),
        screen_button("Restart", "Play again", (0, -80), "Restart"),
        screen_button("Home", "Menu", (0, -160), "Home", color=GREY),
    ], active=False, color=[0.03, 0.1, 0.03, 0.8])
    stopped = panel("Stopped", [
        label("Heading", "Stopped", (0.5, 0.5), (0, 100), (600, 80), font=56),
        screen_button("Restart", "Restart", (0, 0), "Restart", color=GREEN),
        screen_button("Home", "Menu", (0, -80), "Home", color=GREY),
    ], active=False)
    return obj("Screens", components=[stretch()], children=[play, pause, failed, cleared, stopped])


def objectives():
    # The marker is drawn centred on its objective, so an objective point floats a little
    # above what it stands for: the marker then hangs over the food, the creature and its
    # health bar instead of hiding them. Level 2's is where the queen walks to, on the ground.
    x, y, z = NEST
    queen = on_ground(x, 3.4, z)
    enemies = (sum(e[0] for e in ENEMIES4) / len(ENEMIES4), sum(e[1] for e in ENEMIES4) / len(ENEMIES4))
    places = [on_ground(FOOD0[0], 1.1, FOOD0[2]), queen, on_ground(126.0, 0.0, 214.0), on_ground(FOOD3[0], 1.1, FOOD3[2]),
              on_ground(enemies[0], 2.2, enemies[1]), on_ground(CAPTIVE5[0], 2.0, CAPTIVE5[2]),
              on_ground(CAPTIVE6[0], 2.0, CAPTIVE6[2]), queen, queen]
    return obj("Objectives", children=[obj(f"Objective{i}", position=list(p)) for i, p in enumerate(places)])


def build():
    x, y, z = NEST
    screens_path = f"{HUD}/Screens"
    levels = comp(
        "Levels",
        Cube_for_location="World/Reference",
        Player="Player",
        Queen="Queen",
        Queen_Guard=["Guard0", "Guard1"],
        Gaurd_home=["Nest/GuardHome0", "Nest/GuardHome1"],
        Objective=f"{PLAY}/Objective",
        playscreen=GAME,
        Plyr_Pos=[f"StartPoints/Start{i}" for i in range(9)],
        Obj=f"{PLAY}/Marker",
        Meter=f"{PLAY}/Marker/Distance",
        Objectives_=[f"Objectives/Objective{i}" for i in range(9)],
        Clr_Pos="Objectives/Objective2",
        Obj_object="Objectives/Objective4",
        Clan_member="ClanMember",
        Clan_1="Clan1",
        Clan_2="Clan2",
        # Level 7's raiders come from the south, past its start; level 8's from all round.
        points=[f"Spawns/Point{i}" for i in range(4)],
        Enmy=["#EnemyRaider"],
        points_last=[f"Spawns/Point{i}" for i in range(1, 5)],
        Enmy_last=["#EnemyAnt", "#EnemyBeetle", "#EnemySpider", "#EnemyWasp"],
    )
    playscreen = comp(
        "Playscreen",
        bgMusic="Music/Background",
        clearMusic="Music/Clear",
        Levels=[f"LevelGroups/Level{i}" for i in range(9)],
        screens=[f"{screens_path}/{n}" for n in ("Play", "Pause", "Failed", "Cleared", "Stopped")],
    )
    spawns = obj("Spawns", children=[obj(f"Point{i}", position=list(p)) for i, p in
                                      enumerate([(126, 0.7, 128), (152, 0.7, 150), (100, 0.7, 205), (152, 0.7, 210), (100, 0.7, 150)])])
    objects = [
        obj("Environment", components=[comp("Environment")]),
        world(),
        # The ground's edge: nothing walks or rolls off it, and what falls below comes back.
        obj("WorldEdge", components=[comp("WorldBounds", area_min=[0, 0], area_max=[260, 260], margin=1.5,
                                          fall_below=-10.0)]),
        nest(),
        obj("StartPoints", children=[obj(f"Start{i}", position=list(p)) for i, p in enumerate(STARTS)]),
        objectives(),
        spawns,
        level_groups(),
        player(),
        camp(),
    ] + waypoints() + [
        # Health at most 100: a companion goes down at 5 % of its bar, and the level fails
        # only below 5 health, so a larger bar would let her fall without failing it.
        companion("Queen", "Queen", NEST, QUEEN, 1.8, 100.0, {}, agent_enabled=False),
        # Creatures without a body of their own stand with their feet at their position.
        companion("Guard0", "Queen_guard", on_ground(x + 2, 0.0, z), GUARD, 1.2, 150.0, {}),
        companion("Guard1", "Queen_guard", on_ground(x - 2, 0.0, z), GUARD, 1.2, 150.0, {}),
        companion("ClanMember", "Clan_member", CAPTIVE5, CLAN, 0.9, 100.0, {"Player": "Player"}),
        companion("Clan1", "Clan_member", CAPTIVE6, CLAN, 0.9, 100.0, {"Player": "Player"}),
        companion("Clan2", "Clan_member", on_ground(190.0, 0.0, 190.0), CLAN, 0.9, 100.0, {"Player": "Player"}),
        obj("MainCamera", tag="MainCamera", position=[40, 3, 35], components=[
            comp("Camera", field_of_view=60.0, near=0.2, far=400.0),
            comp("FollowCamera", target="Player", distance=5.0, height=2.2)]),
        obj("Settings", components=[comp("GeneralSettings")]),
        obj("Music", children=[
            obj("Background", components=[comp("AudioSource", clip="sounds/music_game.wav", loop=True, volume=0.6)]),
            obj("Clear", components=[comp("AudioSource", enabled=False, clip="sounds/music_clear.wav", volume=0.8)]),
        ]),
        obj(HUD, components=[comp("Canvas", render_mode="screen"), stretch()], children=[screens()]),
        # Playscreen before Levels: its creation switches on the level's group, which
        # the mission setup then counts.
        obj(GAME, components=[playscreen, levels, comp("Pausing")]),
    ]
    nav = {"agent_radius": 0.4, "agent_height": 1.2, "agent_max_climb": 0.5, "agent_max_slope": 40.0,
           "cell_size": 0.4, "cell_height": 0.2}
    return {"format": 1, "navigation": nav, "templates": templates(), "objects": objects}
