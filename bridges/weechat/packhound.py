# Packhound bridge for WeeChat: makes WeeChat the IRC client that Packhound drives.
#
# Load it with /python load packhound.py (or let `packhound-cli bridge install weechat` put it
# into the autoload folder). It needs python3-jeepney; the rest comes with Packhound beside it.
#
# Settings (/set plugins.var.python.packhound.*):
#   service  the DDE service name Packhound looks for ("DDE Server" in its Preferences); mIRC
#   server   the IRC server Packhound works on; empty for the first connected one

import os
import sys

import weechat

SCRIPT_NAME = "packhound"
SCRIPT_VERSION = "1.0"

registered = weechat.register(SCRIPT_NAME, "Packhound", SCRIPT_VERSION, "GPL3",
                              "Lets Packhound catalogue XDCC bots through this client",
                              "packhound_unload", "")


def _core_folders():
    # The shared core sits in bridges/python beside bridges/weechat, both where Packhound is
    # installed and in its source tree; an autoload link leads back there through its real path.
    # WeeChat may run the script without __file__; its compiled code still knows where it is.
    scripts = [_core_folders.__code__.co_filename]
    data_dir = weechat.info_get("weechat_data_dir", "") or weechat.info_get("weechat_dir", "")
    for name in ("python/packhound.py", "python/autoload/packhound.py"):
        scripts.append(os.path.join(data_dir, name))
    folders = [os.path.join(os.path.dirname(os.path.realpath(s)), os.pardir, "python")
               for s in scripts]
    folders += [os.path.join(prefix, "share", "packhound", "bridges", "python")
                for prefix in ("/usr/local", "/usr")]
    return folders


for _folder in _core_folders():
    if os.path.isfile(os.path.join(_folder, "packhound_bridge.py")):
        sys.path.insert(0, os.path.normpath(_folder))
        break

try:
    import packhound_bridge as pb
    from packhound_jeepney import BusLink, DdeServer
    missing = None
except ImportError as _error:
    missing = _error
    weechat.prnt("", "%spackhound: cannot start: %s (python3-jeepney and Packhound's "
                 "bridges/python are needed)" % (weechat.prefix("error"), _error))
    pb = None


def log(text):
    weechat.prnt("", "packhound: %s" % text)
    weechat.log_print("packhound: %s" % text)


class Timers:
    """One-shot timers on WeeChat's loop, by a number each."""

    def __init__(self):
        self._next = 0
        self._hooks = {}

    def call_later(self, seconds, callback):
        self._next += 1
        key = str(self._next)
        hook = weechat.hook_timer(max(1, int(seconds * 1000)), 0, 1, "packhound_timer_cb", key)
        self._hooks[key] = (hook, callback)
        return key

    def cancel(self, key):
        entry = self._hooks.pop(key, None)
        if entry is not None:
            weechat.unhook(entry[0])

    def fire(self, key):
        entry = self._hooks.pop(key, None)
        if entry is not None:
            entry[1]()

    def cancel_all(self):
        for key in list(self._hooks):
            self.cancel(key)


def _fields(infolist):
    """The string and integer fields of the infolist's current item."""
    item = {}
    for field in weechat.infolist_fields(infolist).split(","):
        kind, _, key = field.partition(":")
        if kind == "s":
            item[key] = weechat.infolist_string(infolist, key)
        elif kind == "i":
            item[key] = weechat.infolist_integer(infolist, key)
    return item


def _infolist(name, pointer="", arguments=""):
    """The items of a WeeChat infolist, as dictionaries."""
    infolist = weechat.infolist_get(name, pointer, arguments)
    if not infolist:
        return []
    items = []
    while weechat.infolist_next(infolist):
        items.append(_fields(infolist))
    weechat.infolist_free(infolist)
    return items


def _signal_infolist(pointer):
    """The first item of an infolist a signal hands over; its sender frees it, and other
    callbacks read it too, so its cursor is put back."""
    if not pointer:
        return {}
    weechat.infolist_reset_item_cursor(pointer)
    item = _fields(pointer) if weechat.infolist_next(pointer) else {}
    weechat.infolist_reset_item_cursor(pointer)
    return item


class WeeChatClient:
    """WeeChat, as the bridge's core needs it; everything goes to one IRC server."""

    def __init__(self, timers):
        self._timers = timers

    def server(self):
        wanted = weechat.config_get_plugin("server")
        servers = _infolist("irc_server")
        for server in servers:
            if server.get("is_connected") and (not wanted or server.get("name") == wanted):
                return server["name"]
        return wanted or ""

    def _server_buffer(self):
        server = self.server()
        return weechat.buffer_search("irc", "server." + server) if server else ""

    def own_nick(self, server):
        return weechat.info_get("irc_nick", server)

    def is_connected(self):
        server = self.server()
        return any(s.get("name") == server and s.get("is_connected")
                   for s in _infolist("irc_server"))

    def channels(self):
        server = self.server()
        if not server:
            return []
        # WeeChat keeps the buffer of a channel it has left; such a channel has no nicks.
        return [c["name"] for c in _infolist("irc_channel", "", server)
                if c.get("type") == 0 and not c.get("part") and c.get("nicks_count", 0) > 0]

    def users(self, channel):
        server = self.server()
        if not server or channel.lower() not in [c.lower() for c in self.channels()]:
            return None
        nicks = []
        for nick in _infolist("irc_nick", "", "%s,%s" % (server, channel)):
            prefix = nick.get("prefix", " ")
            nicks.append(("" if prefix == " " else prefix) + nick.get("name", ""))
        return nicks

    def config_dir(self):
        return (weechat.info_get("weechat_config_dir", "") or
                weechat.info_get("weechat_dir", ""))

    def _command(self, name, line):
        buffer = self._server_buffer()
        if not buffer:
            log("not connected to a server: /%s not sent" % name)
            return
        # WeeChat runs nothing but the one command meant, whatever an alias or the line holds.
        weechat.command_options(buffer, line, {"commands": name})

    def send_message(self, target, text):
        self._command("msg", "/msg %s %s" % (target, text))

    def send_ctcp(self, target, command, argument):
        self._command("ctcp", ("/ctcp %s %s %s" % (target, command, argument)).rstrip(" "))

    def join(self, channel, key):
        self._command("join", ("/join -noswitch %s %s" % (channel, key)).rstrip(" "))

    def part(self, channel, reason):
        self._command("part", ("/part %s %s" % (channel, reason)).rstrip(" "))

    def set_title(self, text):
        # The terminal's title is the user's; Packhound's title only shows in the log.
        log("title: %s" % (text or "(cleared)"))

    def call_later(self, seconds, callback):
        return self._timers.call_later(seconds, callback)

    def cancel_timer(self, handle):
        self._timers.cancel(handle)

    def log(self, text):
        log(text)


AUTO_ACCEPT = "xfer.file.auto_accept_nicks"


class OfferGate:
    """Keeps the nicks Packhound asked for a pack, and only those of ours, in auto_accept_nicks."""

    def __init__(self):
        self.ours = set()

    def sync(self, server, nicks):
        option = weechat.config_get(AUTO_ACCEPT)
        if not option:
            return
        current = [n for n in weechat.config_string(option).split(",") if n]
        theirs = [n for n in current if n not in self.ours]
        wanted = ["%s.%s" % (server, nick) for nick in sorted(nicks)] if server else []
        self.ours = set(w for w in wanted if w not in theirs)
        value = ",".join(theirs + [w for w in wanted if w in self.ours])
        if value != ",".join(current):
            weechat.config_option_set(option, value, 1)


timers = Timers()
client = WeeChatClient(timers)
gate = OfferGate()
link = None
server = None
core = None


def sync_offers():
    gate.sync(client.server(), core.offer_nicks())


class Core(pb.Bridge if pb else object):
    # Whatever grants an offer also puts the nick into WeeChat's auto-accept list at once.
    def _run_msg(self, target, text):
        pb.Bridge._run_msg(self, target, text)
        sync_offers()

    def _run_ctcp(self, target, command, argument):
        pb.Bridge._run_ctcp(self, target, command, argument)
        sync_offers()


def start():
    global link, server, core
    try:
        link = BusLink(client.call_later, client.cancel_timer, log)
    except Exception as error:  # noqa: BLE001 - any failure to reach the bus stops the bridge
        log("cannot reach the session bus: %s" % error)
        return False
    try:
        server = DdeServer(link, log)
    except (OSError, ValueError, SyntaxError) as error:  # a parse error of the file is a SyntaxError
        log("cannot read the bus interface: %s" % error)
        link.close()
        return False
    service = weechat.config_get_plugin("service") or pb.DEFAULT_SERVICE
    core = Core(client, server.poke, name="WeeChat", version=weechat.info_get("version", ""),
                service=service)
    server.core = core
    weechat.hook_fd(link.fileno(), 1, 0, 0, "packhound_bus_cb", "")
    server.publish(service)
    return True


# Callbacks, by name as WeeChat calls them


def packhound_timer_cb(data, remaining_calls):
    timers.fire(data)
    return weechat.WEECHAT_RC_OK


def packhound_bus_cb(data, fd):
    link.readable()
    return weechat.WEECHAT_RC_OK


def packhound_config_cb(data, option, value):
    if option.endswith(".service"):
        core.service = value or pb.DEFAULT_SERVICE
        server.publish(core.service)
    sync_offers()
    return weechat.WEECHAT_RC_OK


def _parsed(signal, signal_data):
    irc_server = signal.split(",", 1)[0]
    if irc_server != client.server():
        return None
    parsed = weechat.info_get_hashtable("irc_message_parse",
                                        {"message": signal_data, "server": irc_server})
    nick = parsed.get("nick", "")
    # Only people: a server's notices have no user part, and our own echoes are not events.
    if not nick or "!" not in parsed.get("host", "") or \
            pb.irc_lower(nick) == pb.irc_lower(client.own_nick(irc_server)):
        return None
    return parsed


def packhound_text_cb(data, signal, signal_data):
    parsed = _parsed(signal, signal_data)
    if parsed is not None:
        core.on_text(parsed["nick"], parsed.get("text", ""))
    return weechat.WEECHAT_RC_OK


def packhound_join_cb(data, signal, signal_data):
    parsed = _parsed(signal, signal_data)
    if parsed is not None:
        core.on_join(parsed["nick"], parsed.get("channel", ""))
    return weechat.WEECHAT_RC_OK


def packhound_quit_cb(data, signal, signal_data):
    parsed = _parsed(signal, signal_data)
    if parsed is not None:
        core.on_quit(parsed["nick"])
    return weechat.WEECHAT_RC_OK


def packhound_xfer_added_cb(data, signal, signal_data):
    # Runs before the xfer plugin looks at the offer, which it takes while the nick is still in
    # its auto-accept list; the list loses the nick only afterwards, once its request is used up.
    xfer = _signal_infolist(signal_data)
    if not xfer.get("type_string", "").startswith("file_recv") or \
            xfer.get("plugin_id") != client.server():
        return weechat.WEECHAT_RC_OK
    nick = xfer.get("remote_nick", "")
    if core.take_offer(nick):
        log("accepting %s from %s, who was asked for a pack" % (xfer.get("filename"), nick))
        client.call_later(0, sync_offers)
    else:
        log("%s offers %s unasked: it waits for you to accept it or not" % (
            nick, xfer.get("filename")))
    return weechat.WEECHAT_RC_OK


def packhound_xfer_ended_cb(data, signal, signal_data):
    xfer = _signal_infolist(signal_data)
    if xfer.get("type_string", "").startswith("file_recv") and \
            xfer.get("plugin_id") == client.server():
        core.on_transfer_ended(xfer.get("remote_nick", ""), xfer.get("status_string") == "done")
    return weechat.WEECHAT_RC_OK


def packhound_unload():
    if core is not None:
        gate.sync("", set())
    if server is not None:
        server.withdraw()
    timers.cancel_all()
    if link is not None:
        link.close()
    return weechat.WEECHAT_RC_OK


if registered:
    for _option, _default, _description in (
            ("service", pb.DEFAULT_SERVICE if pb else "mIRC",
             "DDE service name that Packhound looks for (its \"DDE Server\" preference)"),
            ("server", "", "IRC server Packhound works on (empty: the first connected one)")):
        if not weechat.config_is_set_plugin(_option):
            weechat.config_set_plugin(_option, _default)
        weechat.config_set_desc_plugin(_option, _description)

if registered and missing is None and start():
    weechat.hook_config("plugins.var.python.%s.*" % SCRIPT_NAME, "packhound_config_cb", "")
    for _signal in ("privmsg", "notice"):
        weechat.hook_signal("*,irc_in2_" + _signal, "packhound_text_cb", "")
    weechat.hook_signal("*,irc_in2_join", "packhound_join_cb", "")
    weechat.hook_signal("*,irc_in2_quit", "packhound_quit_cb", "")
    # Above the xfer plugin's own priority: it keeps the signal to itself.
    weechat.hook_signal("2000|xfer_add", "packhound_xfer_added_cb", "")
    weechat.hook_signal("xfer_ended", "packhound_xfer_ended_cb", "")
