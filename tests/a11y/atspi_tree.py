#!/usr/bin/python3
"""Prints the program's accessible tree as a screen reader sees it over AT-SPI, one object a line:
indentation, [role] "name", then its description, "focusable", and the names of the objects that
label it. Waits for the program to appear on the accessibility bus."""
import sys
import time

import dbus

ACCESSIBLE = 'org.a11y.atspi.Accessible'
FOCUSABLE = 1 << 11
LABELLED_BY = 2


def main():
    session = dbus.SessionBus()
    address = session.get_object('org.a11y.Bus', '/org/a11y/bus').GetAddress(dbus_interface='org.a11y.Bus')
    bus = dbus.bus.BusConnection(address)

    def read(name, path):
        obj = bus.get_object(name, path)
        properties = dbus.Interface(obj, 'org.freedesktop.DBus.Properties')
        accessible = dbus.Interface(obj, ACCESSIBLE)
        return obj, properties.Get(ACCESSIBLE, 'Name'), properties.Get(ACCESSIBLE, 'Description'), accessible

    def walk(name, path, depth, lines):
        _, text, description, accessible = read(name, path)
        line = '%s[%s] "%s"' % ('  ' * depth, accessible.GetRoleName(), text)
        if description:
            line += ' description="%s"' % description
        if accessible.GetState()[0] & FOCUSABLE:
            line += ' focusable'
        for kind, targets in accessible.GetRelationSet():
            if kind == LABELLED_BY:
                line += ' labelled-by="%s"' % '|'.join(read(n, p)[1] for n, p in targets)
        lines.append(line)
        for child_name, child_path in accessible.GetChildren():
            walk(child_name, child_path, depth + 1, lines)

    root = dbus.Interface(bus.get_object('org.a11y.atspi.Registry', '/org/a11y/atspi/accessible/root'), ACCESSIBLE)
    for _ in range(100):
        applications = root.GetChildren()
        if applications:
            break
        time.sleep(0.1)
    lines = []
    for name, path in applications:
        walk(name, path, 0, lines)
    print('\n'.join(lines))
    return 0 if lines else 1


if __name__ == '__main__':
    sys.exit(main())
