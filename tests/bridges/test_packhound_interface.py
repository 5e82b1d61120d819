"""The DDE link's bus interface as the bridges take it: from the committed introspection file."""

import os
import sys
import unittest
import xml.etree.ElementTree as ElementTree

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "bridges", "python"))

import packhound_bridge as pb  # noqa: E402
import packhound_interface as pi  # noqa: E402

COMMITTED = os.path.join(ROOT, "dde", "io.packhound.dde.Server.xml")


def described(interface):
    """An interface element as plain data: its name, and each method with its arguments."""
    return (interface.get("name"),
            [(m.get("name"), [(a.get("name"), a.get("type"), a.get("direction", "in"))
                              for a in m.findall("arg")])
             for m in interface.findall("method")])


INTROSPECTABLE = ("org.freedesktop.DBus.Introspectable",
                  [("Introspect", [("xml_data", "s", "out")])])


class BusInterface(unittest.TestCase):
    def test_the_bridges_read_the_file_packhound_is_built_from(self):
        self.assertEqual(os.path.realpath(pi.interface_file()), os.path.realpath(COMMITTED))

    def test_every_method_of_the_file_has_its_handler_in_the_bridge(self):
        interface = pi.BusInterface.load()
        self.assertTrue(interface.methods)
        for name in interface.methods:
            with self.subTest(method=name):
                self.assertTrue(callable(getattr(pb.Bridge, "on_" + name.lower(), None)))

    def test_introspection_is_the_file_and_the_standard_interface(self):
        answered = ElementTree.fromstring(pi.BusInterface.load().introspection())
        committed = ElementTree.parse(COMMITTED).getroot().find("interface")
        self.assertEqual([described(i) for i in answered.findall("interface")],
                         [described(committed), INTROSPECTABLE])

    def test_methods_are_found_by_their_role_in_any_case(self):
        interface = pi.BusInterface(
            '<node><interface name="x.Y"><method name="Poke"><arg name="t" type="s" direction="in"/>'
            '<arg name="d" type="ay"/><arg name="f" type="u" direction="out"/></method></interface></node>')
        poke = interface.method("poke")
        self.assertEqual((poke.name, poke.in_signature, poke.out_signature, poke.in_names),
                         ("Poke", "say", "u", ["t", "d"]))
        with self.assertRaises(KeyError):
            interface.method("connect")

    def test_a_file_of_other_than_one_interface_is_refused(self):
        for text in ['<node/>', '<node><interface name="a"/><interface name="b"/></node>']:
            with self.subTest(text=text):
                with self.assertRaises(ValueError):
                    pi.BusInterface(text)


if __name__ == "__main__":
    unittest.main()
