#!/usr/bin/python3
# Prints what a screen reader sees of the running program over AT-SPI: one
# line per object, "depth|role|name|description", the items of lists,
# trees and tables left out, then "item|NAME" for each of those. Waits up
# to 15 s for the program to appear.
#   atspi_tree.py APP            what a screen reader reads
#   atspi_tree.py APP --at NAME  "X Y W H" on the screen of the first item
#                                named NAME (status 1 when there is none)
import sys
import time

import pyatspi

ITEMS = {"table cell", "list item", "tree item", "table row"}


def walk(obj, depth):
    role = obj.getRoleName()
    if role in ITEMS:
        return
    print(f"{depth}|{role}|{obj.name}|{obj.description}")
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        # A table's top left corner, between its headers, is no control.
        if child is not None and not (role == "table" and child.getRoleName() == "panel"):
            walk(child, depth + 1)


def items(obj):
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is None:
            continue
        if child.getRoleName() in ITEMS:
            yield child
        yield from items(child)


desktop = pyatspi.Registry.getDesktop(0)
for _ in range(150):
    apps = [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]
    apps = [a for a in apps if a is not None and a.name == sys.argv[1]]
    if apps and apps[0].childCount:
        break
    time.sleep(0.1)
else:
    sys.exit(f"no application {sys.argv[1]!r} on the accessibility bus")
if len(sys.argv) > 3 and sys.argv[2] == "--at":
    for item in items(apps[0]):
        if item.name == sys.argv[3]:
            box = item.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            print(box.x, box.y, box.width, box.height)
            sys.exit(0)
    sys.exit(1)
walk(apps[0], 0)
for item in items(apps[0]):
    print(f"item|{item.name}")
