"""Packhound bridge for HexChat: makes HexChat the IRC client that Packhound drives.

Put this file (a copy or a link) into HexChat's addons folder, ~/.config/hexchat/addons, or load it
with "/load ~/.config/hexchat/addons/packhound.py". It needs HexChat's Python plugin
(hexchat-python3) and dbus-python (python3-dbus).

The bridge publishes HexChat's DDE service for Packhound on the session bus ("mIRC" unless
"/packhound service NAME" chose another), answers Packhound's questions, runs the few commands
Packhound sends, and forwards messages, notices, joins and quits to Packhound while Packhound's
script is loaded. A DCC file offer is accepted only from a nick that Packhound asked for a pack,
once for each request, into HexChat's own download folder; every other offer is left to HexChat.
"""

__module_name__ = "Packhound"
__module_version__ = "1.0"
__module_description__ = "Lets Packhound catalogue XDCC bots through HexChat"

import importlib
import inspect
import os
import sys

import hexchat


def _core_folders():
    # HexChat runs a plugin without __file__; the compiled code still knows where it came from.
    # A link in the addons folder leads back to the installed bridges, where the shared core sits
    # beside this folder; a copy finds it in the data folders it was installed to.
    here = os.path.dirname(os.path.realpath(_core_folders.__code__.co_filename))
    folders = [os.path.join(os.path.dirname(here), "python")]
    data_home = os.environ.get("XDG_DATA_HOME") or os.path.join(os.path.expanduser("~"), ".local", "share")
    data_dirs = os.environ.get("XDG_DATA_DIRS") or "/usr/local/share:/usr/share"
    for base in [data_home] + data_dirs.split(":"):
        if base:
            folders.append(os.path.join(base, "packhound", "bridges", "python"))
    return folders


def _import_core():
    folders = _core_folders()
    for folder in folders:
        if os.path.isfile(os.path.join(folder, "packhound_bridge.py")):
            if folder not in sys.path:
                sys.path.insert(0, folder)
            break
    else:
        raise ImportError("Packhound's packhound_bridge.py is in none of " + ", ".join(folders))
    # HexChat keeps one interpreter for all scripts: a reload of this one takes the core anew.
    modules = []
    for name in ("packhound_interface", "packhound_bridge"):
        modules.append(importlib.reload(sys.modules[name]) if name in sys.modules
                       else importlib.import_module(name))
    return modules


packhound_interface, core = _import_core()

import dbus  # noqa: E402  (only once the plugin has a name, so HexChat can report a failure)
import dbus.service  # noqa: E402
from dbus.mainloop.glib import DBusGMainLoop  # noqa: E402

_SERVICE_PREF = "service"
_LOGIN_DONE = 8  # the server's flag in HexChat's channel list once the login is over
_SERVER_TAB = 1
_CHANNEL_TAB = 2
_RECV = 1  # HexChat's DCC type of a file being received


class HexChatClient:
    """HexChat as the bridge's core sees it: one server, the one the user looks at."""

    def __init__(self):
        self.title = ""

    # The server that commands go to: the one in front if it is connected, else the first that is.
    def server(self):
        servers = [item for item in hexchat.get_list("channels") if item.type == _SERVER_TAB]
        current = hexchat.get_info("server")
        front = [item for item in servers if current and item.server == current]
        for item in front + servers:
            if item.flags & _LOGIN_DONE:
                return item
        return None

    def _context(self):
        server = self.server()
        return server.context if server is not None else hexchat.get_context()

    def _channel_tabs(self, server):
        return [item for item in hexchat.get_list("channels")
                if item.type == _CHANNEL_TAB and item.id == server.id]

    def is_connected(self):
        return self.server() is not None

    def channels(self):
        server = self.server()
        if server is None:
            return []
        # A tab stays open after the channel was left, and then lists nobody, not even us.
        return [tab.channel for tab in self._channel_tabs(server) if tab.context.get_list("users")]

    def users(self, channel):
        server = self.server()
        if server is None:
            return None
        for tab in self._channel_tabs(server):
            if hexchat.nickcmp(tab.channel, channel) == 0:
                users = tab.context.get_list("users")
                return [user.prefix + user.nick for user in users] if users else None
        return None

    def config_dir(self):
        return hexchat.get_info("configdir")

    def send_message(self, target, text):
        self._context().command("MSG %s %s" % (target, text))

    def send_ctcp(self, target, command, argument):
        self._context().command(("CTCP %s %s %s" % (target, command, argument)).rstrip(" "))

    def join(self, channel, key):
        self._context().command(("JOIN %s %s" % (channel, key)).rstrip(" "))

    def part(self, channel, reason):
        self._context().command(("PART %s %s" % (channel, reason)).rstrip(" "))

    def set_title(self, text):
        # HexChat's window title is its own; the text is only shown.
        self.title = text
        if text:
            self.log("Packhound's title: %s" % text)

    def call_later(self, seconds, callback):
        def fire(userdata):
            callback()
            return False
        return hexchat.hook_timer(max(1, int(seconds * 1000)), fire)

    def cancel_timer(self, handle):
        hexchat.unhook(handle)

    def log(self, text):
        context = self._context()
        if context is not None:
            context.prnt("Packhound: " + text)
        else:
            hexchat.prnt("Packhound: " + text)


def _from_bus(kind, value):
    """A value dbus-python hands over, as the core takes it."""
    if kind == "s":
        return str(value)
    if kind == "ay":
        return bytes(value)
    if kind == "b":
        return bool(value)
    return int(value)


_TO_BUS = {"s": dbus.String, "b": dbus.Boolean, "u": dbus.UInt32, "ay": dbus.ByteArray}


def _served(interface, method):
    """A method of the DDE object as the interface file describes it, served by the core's handler
    named after it (on_poke for Poke)."""
    in_types = list(dbus.Signature(method.in_signature))
    out_types = list(dbus.Signature(method.out_signature))
    handler = "on_" + method.name.lower()

    def serve(self, *args, sender=None):
        self._admit(sender)
        result = getattr(self._bridge, handler)(*(_from_bus(t, a) for t, a in zip(in_types, args)))
        values = tuple(_TO_BUS[t](v) for t, v in zip(out_types, result if isinstance(result, tuple)
                                                       else (result,)))
        return values if len(values) > 1 else values[0]

    # dbus-python takes the method's name and its arguments' names from the function.
    serve.__name__ = method.name
    serve.__signature__ = inspect.Signature(
        [inspect.Parameter(name, inspect.Parameter.POSITIONAL_OR_KEYWORD)
         for name in ["self"] + method.in_names + ["sender"]])
    return dbus.service.method(interface.name, in_signature=method.in_signature,
                               out_signature=method.out_signature, sender_keyword="sender",
                               byte_arrays=True)(serve)


class _DdeObject(dbus.service.Object):
    """The client's DDE service on the bus, for callers of this user only."""

    def __init__(self, connection, bridge):
        super().__init__(connection, core.OBJECT_PATH)
        self._connection = connection
        self._bridge = bridge
        self._same_user = {}

    def _admit(self, sender):
        same = self._same_user.get(sender)
        if same is None:
            try:
                same = self._connection.get_unix_user(sender) == os.getuid()
            except dbus.DBusException:
                same = False
            if len(self._same_user) > 64:
                self._same_user.clear()
            self._same_user[sender] = same
        if not same:
            raise dbus.DBusException("The caller runs under another user id", name=core.ACCESS_DENIED_ERROR)

    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, in_signature="", out_signature="s", sender_keyword="sender")
    def Introspect(self, sender=None):
        self._admit(sender)
        return bus_interface.introspection()


bus_interface = packhound_interface.BusInterface.load()
# The methods are the interface file's; the class is made once they are known.
DdeServer = type(dbus.service.Object)(
    "DdeServer", (_DdeObject,),
    {method.name: _served(bus_interface, method) for method in bus_interface.methods.values()})


class Link:
    """The bus side: a connection of the plugin's own on HexChat's loop."""

    def __init__(self):
        self.connection = dbus.SessionBus(private=True, mainloop=DBusGMainLoop())
        self.server = None
        self.bus_name = ""

    def publish(self, bridge, service):
        self.withdraw()
        self.bus_name = core.bus_name(service)
        if not self.bus_name:
            bridge.client.log("%r cannot be a service name" % service)
            return
        self.server = DdeServer(self.connection, bridge)
        answer = self.connection.request_name(self.bus_name, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
        if answer not in (dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER, dbus.bus.REQUEST_NAME_REPLY_ALREADY_OWNER):
            bridge.client.log("another program already serves %s; Packhound will talk to that one" % service)
        else:
            bridge.client.log("serving %s for Packhound" % service)

    def withdraw(self):
        if self.server is not None:
            self.server.remove_from_connection()
            self.server = None
        if self.bus_name:
            try:
                self.connection.release_name(self.bus_name)
            except dbus.DBusException:
                pass
            self.bus_name = ""

    def poke(self, topic, item, data, done):
        """An event to Packhound, as a DDE client sends one: a conversation, then the poke."""
        destination = core.bus_name(core.PACKHOUND_SERVICE)
        interface = bus_interface
        connect = interface.method("connect")
        poke = interface.method("poke")

        def failed(error):
            name = error.get_dbus_name()
            if name == core.BUSY_ERROR:
                done(core.BUSY)
            elif name in ("org.freedesktop.DBus.Error.NoReply", "org.freedesktop.DBus.Error.Timeout"):
                done(core.TIMEOUT)
            else:
                done(core.FAILED)

        def poked(flags):
            flags = int(flags)
            done(core.ACK if flags & core.ACK else core.BUSY if flags & core.BUSY else core.NOT_PROCESSED)

        def connected(accepted):
            if not accepted:
                done(core.FAILED)
                return
            self.connection.call_async(destination, core.OBJECT_PATH, interface.name, poke.name,
                                       poke.in_signature,
                                       (topic, item, dbus.UInt32(core.FORMAT_TEXT), dbus.ByteArray(data)),
                                       poked, failed, timeout=core.POKE_TIMEOUT_SECONDS)

        self.connection.call_async(destination, core.OBJECT_PATH, interface.name, connect.name,
                                   connect.in_signature, (topic,), connected, failed,
                                   timeout=core.POKE_TIMEOUT_SECONDS)


class Transfers:
    """The gets this bridge accepted, until HexChat says how each ended."""

    def __init__(self):
        self._files = {}

    def accepted(self, nick, file):
        self._files.setdefault(core.irc_lower(nick), []).append(file)

    def ended(self, nick, file=None):
        """True the first time an accepted get from nick (of that file, when known) ends."""
        files = self._files.get(core.irc_lower(nick))
        if not files or (file is not None and file not in files):
            return False
        files.remove(file if file is not None else files[0])
        return True


client = HexChatClient()
link = Link()
bridge = core.Bridge(client, link.poke, name="HexChat", version=hexchat.get_info("version") or "",
                     service=hexchat.get_pluginpref(_SERVICE_PREF) or core.DEFAULT_SERVICE)
transfers = Transfers()


# --- What HexChat sees ----------------------------------------------------------------------------


def _sender(word):
    # ":nick!user@host"; a server's own lines carry no "!" and are nobody's words.
    prefix = word[0][1:] if word[0].startswith(":") else ""
    return prefix.split("!", 1)[0] if "!" in prefix else ""


def _is_me(nick):
    me = hexchat.get_info("nick")
    return bool(me) and hexchat.nickcmp(nick, me) == 0


def _trailing(word_eol, index):
    text = word_eol[index] if len(word_eol) > index else ""
    return text[1:] if text.startswith(":") else text


def on_message(word, word_eol, userdata):
    nick = _sender(word)
    if nick and len(word) > 3 and not _is_me(nick):
        bridge.on_text(nick, _trailing(word_eol, 3))
    return hexchat.EAT_NONE


def on_join(word, word_eol, userdata):
    nick = _sender(word)
    if nick and len(word) > 2 and not _is_me(nick):
        bridge.on_join(nick, word[2].lstrip(":"))
    return hexchat.EAT_NONE


def on_quit(word, word_eol, userdata):
    nick = _sender(word)
    if nick and not _is_me(nick):
        bridge.on_quit(nick)
    return hexchat.EAT_NONE


def on_offer(word, word_eol, userdata):
    # "DCC SEND Offer": nick, file, size, address.
    nick, file = word[0], word[1] if len(word) > 1 else ""
    if nick and bridge.take_offer(nick):
        transfers.accepted(nick, file)
        # HexChat's /dcc get names the file by one word only; without it, the nick's oldest offer
        # still waiting is taken, which is this one.
        if file and " " not in file:
            hexchat.command("DCC GET %s %s" % (nick, file))
        else:
            hexchat.command("DCC GET %s" % nick)
    return hexchat.EAT_NONE


def _ended(nick, file, ok):
    if nick and transfers.ended(nick, file):
        bridge.on_transfer_ended(nick, ok)


def on_received(word, word_eol, userdata):
    # "DCC RECV Complete" and "DCC RECV Failed": file, destination, nick, speed or reason.
    if len(word) > 2:
        _ended(word[2], word[0], userdata)
    return hexchat.EAT_NONE


def on_aborted(word, word_eol, userdata):
    # "DCC RECV Abort": nick, file.
    if len(word) > 1:
        _ended(word[0], word[1], False)
    return hexchat.EAT_NONE


def on_stalled(word, word_eol, userdata):
    # "DCC Stall" and "DCC Timeout": kind, file, nick.
    if len(word) > 2 and word[0].upper() == "RECV":
        _ended(word[2], word[1], False)
    return hexchat.EAT_NONE


def on_connect_failed(word, word_eol, userdata):
    # "DCC Conection Failed" (HexChat's spelling): kind, nick, error.
    if len(word) > 1 and word[0].upper() == "RECV":
        _ended(word[1], None, False)
    return hexchat.EAT_NONE


def on_open_error(word, word_eol, userdata):
    # "DCC RECV File Open Error" names only the file it could not create: the transfer tells whose.
    destination = word[0] if word else ""
    for dcc in hexchat.get_list("dcc") or []:
        if dcc.type == _RECV and dcc.destfile == destination:
            _ended(dcc.nick, dcc.file, False)
            break
    return hexchat.EAT_NONE


# --- The user's command ---------------------------------------------------------------------------


def on_packhound_command(word, word_eol, userdata):
    if len(word) > 2 and word[1].lower() == "service":
        service = word_eol[2].strip()
        hexchat.set_pluginpref(_SERVICE_PREF, service)
        bridge.service = service
        link.publish(bridge, service)
    else:
        client.log("service %s (%s), Packhound's script %s" % (
            bridge.service, link.bus_name or "not published", "loaded" if bridge.loaded else "not loaded"))
    return hexchat.EAT_ALL


def on_unload(userdata):
    # Only the name and the object go: closing the connection itself, inside HexChat's unload,
    # ends HexChat (dbus-python 1.3 on its GLib loop).
    link.withdraw()


for _command in ("PRIVMSG", "NOTICE"):
    hexchat.hook_server(_command, on_message)
hexchat.hook_server("JOIN", on_join)
hexchat.hook_server("QUIT", on_quit)
hexchat.hook_print("DCC SEND Offer", on_offer)
hexchat.hook_print("DCC RECV Complete", on_received, True)
hexchat.hook_print("DCC RECV Failed", on_received, False)
hexchat.hook_print("DCC RECV Abort", on_aborted)
hexchat.hook_print("DCC Stall", on_stalled)
hexchat.hook_print("DCC Timeout", on_stalled)
hexchat.hook_print("DCC Conection Failed", on_connect_failed)
hexchat.hook_print("DCC RECV File Open Error", on_open_error)
hexchat.hook_command("PACKHOUND", on_packhound_command,
                     help="PACKHOUND [SERVICE <name>]: shows the bridge's state, or publishes HexChat "
                          "for Packhound under another DDE service name")
hexchat.hook_unload(on_unload)
link.publish(bridge, bridge.service)
