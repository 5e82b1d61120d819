"""The DDE link over the session bus with python3-jeepney, driven by a client's own loop.

The client hooks ``BusLink.fileno()`` for reading and calls ``BusLink.readable()`` when it is;
nothing here ever waits for an answer, so the client's loop keeps running while Packhound, which
blocks on its own calls, asks us something in the middle of a poke of ours.

    link = BusLink(call_later, cancel_timer, log)
    server = DdeServer(link, log)       # publishes core.service, serves /dde, refuses other users
    core = Bridge(client, server.poke, ...)   (see packhound_bridge)
    server.core = core

The methods, their arguments and the interface's name come from the interface file
(packhound_interface); each call is served by the core's handler named after its method.
"""

import os
import select
import socket
import time

from jeepney import DBusAddress, HeaderFields, MessageFlag, MessageType, Parser
from jeepney import new_error, new_method_call, new_method_return
from jeepney.bus_messages import message_bus
from jeepney.io.blocking import open_dbus_connection

import packhound_bridge as pb
from packhound_interface import BusInterface

_SEND_TIMEOUT_SECONDS = 5.0
_UID_TIMEOUT_SECONDS = 2.0
_MAX_REMEMBERED_SENDERS = 1024
_NAME_FLAG_DO_NOT_QUEUE = 4
_NAME_PRIMARY_OWNER = 1
_NAME_ALREADY_OWNER = 4


class BusLink:
    """One connection to the session bus; calls out without waiting, and hands calls in."""

    def __init__(self, call_later, cancel_timer, log):
        self._call_later = call_later
        self._cancel_timer = cancel_timer
        self._log = log
        # Authentication and Hello are a few local round trips, bounded by jeepney's time-out.
        connection = open_dbus_connection("SESSION")
        self.unique_name = connection.unique_name
        self._sock = connection.sock
        self._sock.setblocking(False)
        self._parser = Parser()
        self._serial = 0
        self._pending = {}
        self.on_call = None
        self.closed = False

    def fileno(self):
        return self._sock.fileno()

    def close(self):
        if self.closed:
            return
        self.closed = True
        for _, timer in self._pending.values():
            self._cancel_timer(timer)
        self._pending.clear()
        self._sock.close()

    def readable(self):
        """Reads what has arrived and handles every whole message in it."""
        while not self.closed:
            try:
                data = self._sock.recv(65536)
            except (BlockingIOError, InterruptedError):
                break
            except OSError as error:
                self._log("session bus connection lost: %s" % error)
                self.close()
                return
            if not data:
                self._log("session bus connection closed")
                self.close()
                return
            for message in self._parser.feed(data):
                self._handle(message)

    def call(self, message, on_reply, timeout=pb.POKE_TIMEOUT_SECONDS):
        """Sends a method call; on_reply gets the reply or error message, or None at time-out."""
        serial = self.send(message)
        if serial is None:
            on_reply(None)
            return
        timer = self._call_later(timeout, lambda: self._expire(serial))
        self._pending[serial] = (on_reply, timer)

    def send(self, message):
        if self.closed:
            return None
        self._serial += 1
        data = message.serialise(serial=self._serial)
        deadline = time.monotonic() + _SEND_TIMEOUT_SECONDS
        while data:
            try:
                sent = self._sock.send(data)
                data = data[sent:]
            except (BlockingIOError, InterruptedError):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([], [self._sock], [], left)[1]:
                    self._log("session bus does not take our messages")
                    self.close()
                    return None
            except OSError as error:
                self._log("session bus connection lost: %s" % error)
                self.close()
                return None
        return self._serial

    def _expire(self, serial):
        entry = self._pending.pop(serial, None)
        if entry is not None:
            entry[0](None)

    def _handle(self, message):
        kind = message.header.message_type
        if kind in (MessageType.method_return, MessageType.error):
            serial = message.header.fields.get(HeaderFields.reply_serial)
            entry = self._pending.pop(serial, None)
            if entry is not None:
                self._cancel_timer(entry[1])
                entry[0](message)
        elif kind == MessageType.method_call and self.on_call is not None:
            self.on_call(message)


def is_error(message):
    return message is not None and message.header.message_type == MessageType.error


def error_name(message):
    return message.header.fields.get(HeaderFields.error_name, "")


class DdeServer:
    """Publishes the client's DDE service and pokes Packhound's."""

    def __init__(self, link, log, interface=None):
        self.link = link
        self.core = None
        self.interface = interface or BusInterface.load()
        self._log = log
        self._name = ""
        self._uid = os.getuid()
        self._same_user = {}
        self._waiting = {}
        link.on_call = self._on_call

    def publish(self, service):
        """Owns the bus name of the service, instead of any earlier one."""
        name = pb.bus_name(service)
        if name == self._name:
            return
        if self._name:
            self.link.send(new_method_call(message_bus, "ReleaseName", "s", (self._name,)))
        self._name = name
        if not name:
            self._log("the service name %r cannot be published" % service)
            return

        def answered(reply):
            if reply is None or is_error(reply):
                self._log("could not publish %s: %s" % (name, "no answer" if reply is None
                                                           else error_name(reply)))
            elif reply.body[0] not in (_NAME_PRIMARY_OWNER, _NAME_ALREADY_OWNER):
                self._log("the service %r is taken by another program (%s)" % (service, name))
            else:
                self._log("Packhound finds this client as the DDE service %r (%s)" % (service, name))

        self.link.call(new_method_call(message_bus, "RequestName", "su",
                                       (name, _NAME_FLAG_DO_NOT_QUEUE)), answered)

    def withdraw(self):
        if self._name and not self.link.closed:
            self.link.send(new_method_call(message_bus, "ReleaseName", "s", (self._name,)))
        self._name = ""

    # Calls in

    def _on_call(self, message):
        fields = message.header.fields
        sender = fields.get(HeaderFields.sender, "")
        if sender in self._same_user:
            return self._admit(message, self._same_user[sender])
        if sender in self._waiting:
            self._waiting[sender].append(message)
            return
        self._waiting[sender] = [message]

        def answered(reply):
            same = reply is not None and not is_error(reply) and reply.body[0] == self._uid
            if reply is not None and not is_error(reply):
                if len(self._same_user) >= _MAX_REMEMBERED_SENDERS:
                    self._same_user.clear()
                self._same_user[sender] = same
            for waiting in self._waiting.pop(sender, []):
                self._admit(waiting, same)

        self.link.call(new_method_call(message_bus, "GetConnectionUnixUser", "s", (sender,)),
                       answered, _UID_TIMEOUT_SECONDS)

    def _admit(self, message, same_user):
        if not same_user:
            self._log("refused a bus call from %s, which runs under another user id" %
                      message.header.fields.get(HeaderFields.sender, "?"))
            return self.link.send(new_error(message, pb.ACCESS_DENIED_ERROR, "s",
                                            ("The caller runs under another user id",)))
        fields = message.header.fields
        interface = fields.get(HeaderFields.interface)
        member = fields.get(HeaderFields.member)
        path = fields.get(HeaderFields.path)
        if member == "Introspect" and interface in (None, "org.freedesktop.DBus.Introspectable"):
            reply = new_method_return(message, "s", (self.interface.introspection()
                                                     if path == pb.OBJECT_PATH
                                                     else '<node><node name="dde"/></node>',))
        elif path != pb.OBJECT_PATH or interface not in (None, self.interface.name) or \
                self.core is None or member not in self.interface.methods:
            reply = new_error(message, "org.freedesktop.DBus.Error.UnknownMethod", "s",
                              ("No such method",))
        else:
            reply = self._serve(message, self.interface.methods[member])
        if not message.header.flags & MessageFlag.no_reply_expected:
            self.link.send(reply)

    def _serve(self, message, method):
        signature = message.header.fields.get(HeaderFields.signature, "")
        if signature != method.in_signature:
            return new_error(message, "org.freedesktop.DBus.Error.InvalidArgs", "s",
                             ("%s takes (%s)" % (method.name, method.in_signature),))
        result = getattr(self.core, "on_" + method.name.lower())(*message.body)
        return new_method_return(message, method.out_signature,
                                 result if isinstance(result, tuple) else (result,))

    # Pokes out

    def poke(self, topic, item, data, done):
        """Connect, then Poke, to Packhound's service; done gets the outcome."""
        address = DBusAddress(pb.OBJECT_PATH, pb.bus_name(pb.PACKHOUND_SERVICE), self.interface.name)
        connect = self.interface.method("connect")
        poke = self.interface.method("poke")

        def outcome_of_error(reply):
            if reply is None:
                return pb.TIMEOUT
            return pb.BUSY if error_name(reply) == pb.BUSY_ERROR else pb.FAILED

        def poked(reply):
            if reply is None or is_error(reply):
                return done(outcome_of_error(reply))
            flags = reply.body[0]
            done(pb.ACK if flags & pb.ACK else pb.BUSY if flags & pb.BUSY else pb.NOT_PROCESSED)

        def connected(reply):
            if reply is None or is_error(reply):
                return done(outcome_of_error(reply))
            if not reply.body[0]:
                return done(pb.FAILED)
            self.link.call(_no_auto_start(new_method_call(address, poke.name, poke.in_signature,
                                                          (topic, item, pb.FORMAT_TEXT, data))),
                           poked)

        self.link.call(_no_auto_start(new_method_call(address, connect.name, connect.in_signature,
                                                      (topic,))),
                       connected)


def _no_auto_start(message):
    # Packhound is started by its user, never by the bus on our behalf.
    message.header.flags |= MessageFlag.no_auto_start
    return message
