#!/usr/bin/python3
# Prints what a screen reader sees of the running program over AT-SPI: one
# line per object, "depth|role|name|description", the items of lists,
# trees and tables left out. Waits up to 15 s for the program to appear.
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
            yield child.name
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
walk(apps[0], 0)
for name in items(apps[0]):
    print(f"item|{name}")
