"""The bus interface of the DDE link, read from the introspection file that describes it.

Packhound's own server and client are generated from ``dde/io.packhound.dde.Server.xml``; the
bridges read the same file, installed as ``share/packhound/dde`` beside ``share/packhound/bridges``
(and found in the same place in the source tree), so that no copy of it can drift:

    interface = BusInterface.load()
    interface.name                            "io.packhound.dde.Server"
    interface.method("poke")                  the Poke method: .name, .in_signature, .out_signature
    interface.introspection()                 the answer to Introspect on the DDE object

A bridge serves each method through its handler named after it: ``on_poke`` for Poke.
"""

import os
import xml.etree.ElementTree as ElementTree

INTERFACE_FILE = "io.packhound.dde.Server.xml"

# What every object on the bus also answers; the arguments named as D-Bus itself names them.
_INTROSPECTABLE = """  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect">
      <arg name="xml_data" type="s" direction="out"/>
    </method>
  </interface>
"""


def interface_file():
    """Where the interface file is: two folders up from this one, under "dde"."""
    here = os.path.dirname(os.path.realpath(__file__))
    return os.path.normpath(os.path.join(here, os.pardir, os.pardir, "dde", INTERFACE_FILE))


class Method:
    def __init__(self, element):
        self.name = element.get("name")
        args = element.findall("arg")
        inputs = [a for a in args if a.get("direction", "in") == "in"]
        outputs = [a for a in args if a.get("direction") == "out"]
        self.in_names = [a.get("name") for a in inputs]
        self.in_signature = "".join(a.get("type") for a in inputs)
        self.out_signature = "".join(a.get("type") for a in outputs)

    def __repr__(self):
        return "Method(%s(%s) -> %s)" % (self.name, self.in_signature, self.out_signature)


class BusInterface:
    def __init__(self, text):
        self._text = text
        node = ElementTree.fromstring(text)
        interfaces = node.findall("interface")
        if len(interfaces) != 1:
            raise ValueError("the interface file describes %d interfaces, not one" % len(interfaces))
        self.name = interfaces[0].get("name")
        self.methods = {m.name: m for m in (Method(e) for e in interfaces[0].findall("method"))}

    @classmethod
    def load(cls, path=None):
        with open(path or interface_file(), encoding="utf-8") as file:
            return cls(file.read())

    def method(self, role):
        """The method whose name is the role's, in any case: "poke" is Poke."""
        for name, method in self.methods.items():
            if name.lower() == role:
                return method
        raise KeyError("the bus interface %s has no method %r" % (self.name, role))

    def introspection(self):
        """The file itself, with the interface that answers introspection added."""
        end = self._text.rindex("</node>")
        return self._text[:end] + _INTROSPECTABLE + self._text[end:]
