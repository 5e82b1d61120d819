"""The jeepney bus link against the real session bus, with a stand-in for Packhound on it."""

import heapq
import os
import select
import sys
import time
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bridges",
                                "python"))

try:
    import jeepney  # noqa: F401
    HAVE_JEEPNEY = True
except ImportError:
    HAVE_JEEPNEY = False

import packhound_bridge as pb  # noqa: E402
from packhound_interface import BusInterface  # noqa: E402
from test_packhound_interface import COMMITTED, INTROSPECTABLE, described  # noqa: E402

if HAVE_JEEPNEY:
    from jeepney import DBusAddress, MessageType, new_method_call  # noqa: E402
    from packhound_jeepney import BusLink, DdeServer  # noqa: E402


class Loop:
    """The client's loop in small: one-shot timers and readable sockets."""

    def __init__(self):
        self.timers = []
        self.count = 0
        self.links = []

    def call_later(self, seconds, callback):
        self.count += 1
        entry = [time.monotonic() + seconds, self.count, callback]
        heapq.heappush(self.timers, entry)
        return entry

    def cancel(self, entry):
        entry[2] = None

    def run_until(self, condition, timeout=5.0):
        deadline = time.monotonic() + timeout
        while not condition():
            now = time.monotonic()
            if now > deadline:
                return False
            while self.timers and self.timers[0][0] <= now:
                callback = heapq.heappop(self.timers)[2]
                if callback is not None:
                    callback()
            wait = min([deadline - now] + [max(0, self.timers[0][0] - now)] * bool(self.timers))
            ready, _, _ = select.select([link for link in self.links if not link.closed], [], [],
                                        min(wait, 0.05))
            for link in ready:
                link.readable()
        return True


class Client:
    def __init__(self, loop):
        self.loop = loop
        self.logged = []
        self.sent = []

    def is_connected(self):
        return True

    def channels(self):
        return ["#packs"]

    def users(self, channel):
        return ["@Op", "Alpha|dcc"] if channel == "#packs" else None

    def config_dir(self):
        return "/nonexistent"

    def send_message(self, target, text):
        self.sent.append((target, text))

    def call_later(self, seconds, callback):
        return self.loop.call_later(seconds, callback)

    def cancel_timer(self, handle):
        self.loop.cancel(handle)

    def log(self, text):
        self.logged.append(text)


class FakePackhound:
    """Owns PakHnd on the bus and answers the bridge's Connects and Pokes from a script."""

    def __init__(self, loop, busy_connects=0, busy_pokes=0):
        self.link = BusLink(loop.call_later, loop.cancel, lambda text: None)
        loop.links.append(self.link)
        self.link.on_call = self._call
        self.busy_connects = busy_connects
        self.busy_pokes = busy_pokes
        self.received = []
        self.owned = False
        self.link.call(new_method_call(jeepney.message_bus, "RequestName", "su",
                                       (pb.bus_name(pb.PACKHOUND_SERVICE), 4)),
                       lambda reply: setattr(self, "owned", reply.body[0] == 1))

    def _call(self, message):
        member = message.header.fields[jeepney.HeaderFields.member]
        if member == "Connect":
            if self.busy_connects:
                self.busy_connects -= 1
                return self.link.send(jeepney.new_error(message, pb.BUSY_ERROR, "s", ("busy",)))
            return self.link.send(jeepney.new_method_return(message, "b", (True,)))
        if member == "Poke":
            if self.busy_pokes:
                self.busy_pokes -= 1
                return self.link.send(jeepney.new_method_return(message, "u", (pb.BUSY,)))
            topic, item, _, data = message.body
            self.received.append((topic, item, bytes(data)))
            return self.link.send(jeepney.new_method_return(message, "u", (pb.ACK,)))


MISSING = ("python3-jeepney" if not HAVE_JEEPNEY else
           "a session bus" if not os.environ.get("DBUS_SESSION_BUS_ADDRESS") else None)


class JeepneyLink(unittest.TestCase):
    def setUp(self):
        if MISSING:
            # In CI, install-deps.sh must have installed it; elsewhere it may be missing.
            if os.environ.get("CI"):
                self.fail("%s is needed: scripts/install-deps.sh installs it" % MISSING)
            self.skipTest("%s is missing" % MISSING)
        self.loop = Loop()
        self.client = Client(self.loop)
        self.link = BusLink(self.loop.call_later, self.loop.cancel, self.client.log)
        self.loop.links.append(self.link)
        self.server = DdeServer(self.link, self.client.log)
        self.core = pb.Bridge(self.client, self.server.poke, name="Test", version="1",
                              service="Bridge Test")
        self.server.core = self.core
        self.server.publish(self.core.service)
        self.core.run(b"/LOAD -rs PakHnd.ini\0")

    def tearDown(self):
        for link in getattr(self, "loop", Loop()).links:
            link.close()

    def test_busy_answers_are_retried_and_events_arrive_in_order(self):
        packhound = FakePackhound(self.loop, busy_connects=2, busy_pokes=2)
        self.assertTrue(self.loop.run_until(lambda: packhound.owned))
        for text in ["one", "two", "three"]:
            self.core.on_text("Alpha|dcc", text)
        self.core.on_quit("Caf\u00e9")
        self.assertTrue(self.loop.run_until(lambda: len(packhound.received) == 4),
                        self.client.logged)
        self.assertEqual(packhound.received, [
            ("IRCTEXT", "Alpha|dcc", b"one\0"), ("IRCTEXT", "Alpha|dcc", b"two\0"),
            ("IRCTEXT", "Alpha|dcc", b"three\0"), ("IRCQUIT", "Caf\u00e9", b"\0")])
        self.assertEqual(packhound.busy_connects + packhound.busy_pokes, 0)

    def test_without_packhound_events_are_dropped_at_once(self):
        self.core.on_text("Alpha|dcc", "nobody")
        self.assertTrue(self.loop.run_until(lambda: len(self.core.events) == 0))
        self.assertTrue(any("not there" in line for line in self.client.logged), self.client.logged)

    def caller(self):
        link = BusLink(self.loop.call_later, self.loop.cancel, lambda text: None)
        self.loop.links.append(link)
        return link

    def ask(self, link, method, signature, body, interface=None):
        address = DBusAddress(pb.OBJECT_PATH, pb.bus_name("Bridge Test"),
                              interface or BusInterface.load().name)
        replies = []
        link.call(new_method_call(address, method, signature, body), replies.append)
        self.assertTrue(self.loop.run_until(lambda: replies))
        return replies[0]

    def test_the_service_answers_over_the_bus(self):
        caller = self.caller()
        self.assertTrue(self.loop.run_until(lambda: any("finds this client" in line
                                                        for line in self.client.logged)))
        self.assertEqual(self.ask(caller, "Connect", "s", ("USERS",)).body, (True,))
        self.assertEqual(self.ask(caller, "Request", "ssu", ("USERS", "#packs", 1)).body,
                         (True, b"@Op Alpha|dcc\0"))
        self.assertEqual(self.ask(caller, "Poke", "ssuay",
                                  ("COMMAND", "item", 1, b"/msg Alpha|dcc xdcc list\0")).body,
                         (pb.ACK,))
        self.assertEqual(self.ask(caller, "Poke", "ssuay",
                                  ("COMMAND", "item", 1, b"/exec ls\0")).body, (pb.NOT_PROCESSED,))
        self.assertEqual(self.client.sent, [("Alpha|dcc", "xdcc list")])

    def test_introspection_and_signatures_are_those_of_the_committed_file(self):
        caller = self.caller()
        self.assertTrue(self.loop.run_until(lambda: any("finds this client" in line
                                                        for line in self.client.logged)))
        reply = self.ask(caller, "Introspect", "", (), "org.freedesktop.DBus.Introspectable")
        answered = ElementTree.fromstring(reply.body[0])
        committed = ElementTree.parse(COMMITTED).getroot().find("interface")
        self.assertEqual([described(i) for i in answered.findall("interface")],
                         [described(committed), INTROSPECTABLE])
        # A call that does not match the file's signature is not taken for another.
        reply = self.ask(caller, "Poke", "ssu", ("COMMAND", "item", 1))
        self.assertEqual(reply.header.fields[jeepney.HeaderFields.error_name],
                         "org.freedesktop.DBus.Error.InvalidArgs")

    def test_calls_from_another_user_are_refused(self):
        self.server._uid = os.getuid() + 1  # as if the bridge ran as someone else
        caller = self.caller()
        reply = self.ask(caller, "Poke", "ssuay", ("COMMAND", "item", 1, b"/join #x\0"))
        self.assertEqual(reply.header.message_type, MessageType.error)
        self.assertEqual(reply.header.fields[jeepney.HeaderFields.error_name],
                         pb.ACCESS_DENIED_ERROR)
        self.assertEqual(self.client.sent, [])


if __name__ == "__main__":
    unittest.main()
