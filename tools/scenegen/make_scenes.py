#!/usr/bin/env python3
"""Writes assets/scenes/menu.json and assets/scenes/game.json.

The two scenes are level data; this script is the level designer's tool that lays
them out (one world for all nine levels, the menu with its panels) so positions,
paths and references stay consistent. Run it after changing the layout:

    python3 tools/scenegen/make_scenes.py

The output is committed; the game reads only the JSON.
"""

import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.normpath(os.path.join(HERE, "..", "..", "assets"))


def obj(name, position=None, rotation=None, scale=None, tag=None, layer=None, active=None,
        components=None, children=None, nav_static=None):
    o = {"name": name}
    if tag is not None:
        o["tag"] = tag
    if layer is not None:
        o["layer"] = layer
    if active is not None:
        o["active"] = active
    if nav_static:
        o["navigation_static"] = True
    if position is not None:
        o["position"] = [round(float(v), 4) for v in position]
    if rotation is not None:
        o["rotation"] = [round(float(v), 4) for v in rotation]
    if scale is not None:
        o["scale"] = [round(float(v), 4) for v in scale]
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def comp(type_name, enabled=None, **fields):
    c = {"type": type_name}
    if enabled is not None:
        c["enabled"] = enabled
    c.update(fields)
    return c


def handler(target, component, operation, argument=None):
    h = {"target": target, "component": component, "operation": operation}
    if argument is not None:
        h["argument"] = argument
    return h


# ---------------------------------------------------------------- UI helpers

WHITE = [1, 1, 1, 1]
DARK = [0.08, 0.1, 0.12, 0.82]
PANEL = [0.1, 0.14, 0.1, 0.85]
ACCENT = [0.93, 0.62, 0.18, 1]
GREEN = [0.3, 0.65, 0.3, 1]
RED = [0.78, 0.25, 0.2, 1]
BLUE = [0.25, 0.45, 0.75, 1]
GREY = [0.45, 0.45, 0.45, 1]


def rect(anchor, position, size, pivot=(0.5, 0.5)):
    return comp("RectTransform", anchor_min=list(anchor), anchor_max=list(anchor), pivot=list(pivot),
                anchored_position=list(position), size=list(size))


def stretch():
    return comp("RectTransform", anchor_min=[0, 0], anchor_max=[1, 1], pivot=[0.5, 0.5],
                anchored_position=[0, 0], size=[0, 0])


def label(name, text, anchor, position, size, font=28, color=WHITE, align="center", active=None):
    return obj(name, active=active, components=[
        rect(anchor, position, size),
        comp("Text", text=text, font_size=font, color=color, alignment=align)])


def button(name, caption, anchor, position, size, on_click=None, color=ACCENT, interactable=None,
           font=26, active=None, on_press=None, on_release=None, extra=None):
    fields = {"color": color}
    if on_click:
        fields["on_click"] = on_click
    if on_press:
        fields["on_press"] = on_press
    if on_release:
        fields["on_release"] = on_release
    if interactable is not None:
        fields["interactable"] = interactable
    comps = [rect(anchor, position, size), comp("Button", **fields)]
    if extra:
        comps += extra
    children = []
    if caption:
        children.append(obj("Label", components=[stretch(), comp("Text", text=caption, font_size=font, color=WHITE,
                                                                 alignment="center")]))
    return obj(name, active=active, components=comps, children=children)


def panel(name, children, color=PANEL, active=None, full=True, anchor=(0.5, 0.5), position=(0, 0), size=(0, 0)):
    r = stretch() if full else rect(anchor, position, size)
    return obj(name, active=active, components=[r, comp("Image", color=color)], children=children)


def write(name, scene):
    path = os.path.join(ASSETS, "scenes", name)
    with open(path, "w") as f:
        json.dump(scene, f, indent=1)
        f.write("\n")
    print("wrote", os.path.relpath(path))


if __name__ == "__main__":
    sys.path.insert(0, HERE)
    import menu_scene
    import game_scene
    write("menu.json", menu_scene.build())
    write("game.json", game_scene.build())
