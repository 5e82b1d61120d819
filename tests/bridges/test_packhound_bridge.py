"""The shared core of the Python bridges, without a bus or a client."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bridges",
                                "python"))

import packhound_bridge as pb  # noqa: E402
from packhound_bridge import Command, Refusal  # noqa: E402


class FakeClient:
    """Records what the core asks of the client; timers run only when the test fires them."""

    def __init__(self, config_dir="/nonexistent"):
        self.sent = []
        self.logged = []
        self.timers = {}
        self.next_timer = 0
        self.connected = True
        self.joined = {}
        self.title = None
        self._config_dir = config_dir

    def is_connected(self):
        return self.connected

    def channels(self):
        return list(self.joined)

    def users(self, channel):
        return self.joined.get(channel)

    def config_dir(self):
        return self._config_dir

    def send_message(self, target, text):
        self.sent.append(("msg", target, text))

    def send_ctcp(self, target, command, argument):
        self.sent.append(("ctcp", target, command, argument))

    def join(self, channel, key):
        self.sent.append(("join", channel, key))

    def part(self, channel, reason):
        self.sent.append(("part", channel, reason))

    def set_title(self, text):
        self.title = text

    def call_later(self, seconds, callback):
        self.next_timer += 1
        self.timers[self.next_timer] = (seconds, callback)
        return self.next_timer

    def cancel_timer(self, handle):
        self.timers.pop(handle, None)

    def fire_timers(self):
        """Runs the timers set so far, in the order they were set; answers their delays."""
        due = sorted(self.timers.items())
        self.timers.clear()
        for _, (_, callback) in due:
            callback()
        return [seconds for _, (seconds, _) in due]

    def log(self, text):
        self.logged.append(text)


class FakePackhound:
    """The poke side: answers each poke with the next scripted result, ACK when none is left."""

    def __init__(self):
        self.answers = []
        self.received = []
        self.pending = []

    def poke(self, topic, item, data, done):
        result = self.answers.pop(0) if self.answers else pb.ACK
        if result == "hold":
            self.pending.append(((topic, item, data), done))
            return
        if result == pb.ACK:
            self.received.append((topic, item, data))
        done(result)


def bridge(client=None, packhound=None):
    client = client or FakeClient()
    packhound = packhound or FakePackhound()
    core = pb.Bridge(client, packhound.poke, name="WeeChat", version="3.8")
    core.run(b"/LOAD -rs PakHnd.ini\0")
    return core, client, packhound


class NamesAndText(unittest.TestCase):
    def test_bus_names_match_packhounds_escaping(self):
        cases = [
            ("PakHnd", "io.packhound.dde.pakhnd"),
            ("mIRC", "io.packhound.dde.mirc"),
            ("DDE Server", "io.packhound.dde.dde_20server"),
            ("2nd", "io.packhound.dde._32nd"),
            ("a2", "io.packhound.dde.a2"),
            ("Ünï", "io.packhound.dde._dcn_ef"),  # only ASCII letters fold
            ("x.y-z", "io.packhound.dde.x_2ey_2dz"),
            ("", ""),
            ("a" * 300, ""),
        ]
        for service, expected in cases:
            with self.subTest(service=service):
                self.assertEqual(pb.bus_name(service), expected)

    def test_text_reaches_packhound_as_latin1_or_else_utf8(self):
        cases = [
            ("plain", b"plain"),
            ("caf\u00e9", b"caf\xe9"),
            ("\u20ac5", b"\xe2\x82\xac5"),
            ("\u0420\u0435\u043c.mkv", b"\xd0\xa0\xd0\xb5\xd0\xbc.mkv"),
            ("\u9032\u6483 - 01", b"\xe9\x80\xb2\xe6\x92\x83 - 01"),
            ("\U0001F600", b"\xf0\x9f\x98\x80"),
            ("\u00c3\u00a9", b"\xc3\x83\xc2\xa9"),
            ("x\udcff", b"x\xff"),
            ("\x02bold\x02 \x0304red", b"\x02bold\x02 \x0304red"),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(pb.cf_text(text), expected + b"\0")

    def test_cf_text_is_read_up_to_the_nul(self):
        for data, expected in [(b"abc\0def", b"abc"), (b"abc", b"abc"), (b"", b""), (b"\0", b"")]:
            with self.subTest(data=data):
                self.assertEqual(pb.from_cf_text(data), expected)

    def test_script_words_collapse_spaces(self):
        self.assertEqual(pb.script_words("  #1  5x [1M]   a.zip "), "#1 5x [1M] a.zip")


class Commands(unittest.TestCase):
    def test_allowed_lines(self):
        cases = [
            (b"/join #packs\0", Command("join", channels=["#packs"], key="")),
            (b"/JOIN #a,#b key\0", Command("join", channels=["#a", "#b"], key="key")),
            (b"/part #packs\0", Command("part", channels=["#packs"], reason="")),
            (b"/msg Zed|dcc xdcc  list\0", Command("msg", target="Zed|dcc", text="xdcc  list")),
            (b"/msg Zed|dcc xdcc send #5", Command("msg", target="Zed|dcc", text="xdcc send #5")),
            (b"/ctcp Zed|dcc xdcc send #5\0",
             Command("ctcp", target="Zed|dcc", command="XDCC", argument="send #5")),
            (b"/pknag Zed|dcc #5 10 180\0",
             Command("pknag", bot="Zed|dcc", pack="#5", ttl=10, delay=180)),
            (b"/nag Zed|dcc #5\0", Command("pknag", bot="Zed|dcc", pack="#5", ttl=20, delay=180)),
            (b"/pkrenag Zed|dcc #5\0", Command("pkrenag", bot="Zed|dcc", pack="#5")),
            (b"/stopnag Zed|dcc\0", Command("stopnag", bot="Zed|dcc")),
            (b"/LOAD -rs PakHnd.ini\0", Command("load", file="PakHnd.ini")),
            (b'/load -a "/home/u/.config/weechat/packhound/PakHnd.ini"\0',
             Command("load", file="/home/u/.config/weechat/packhound/PakHnd.ini")),
            (b"/UNLOAD -a pakhnd.INI\0", Command("unload", file="pakhnd.INI")),
            (b"/TITLEBAR with Packhound\0", Command("titlebar", text="with Packhound")),
            (b"/TITLEBAR\0", Command("titlebar", text="")),
            (b"/msg Caf\xe9 hi\0", Command("msg", target="Caf\u00e9", text="hi")),
            (b"/msg #packs \x02bold\x02 words\0", Command("msg", target="#packs", text="\x02bold\x02 words")),
            (b"/msg Servant|dcc xdcc list\0", Command("msg", target="Servant|dcc", text="xdcc list")),
            (b"/ctcp #packs XDCC list\0", Command("ctcp", target="#packs", command="XDCC", argument="list")),
            (b"/ctcp Zed|dcc xdcc SEARCH ubuntu iso\0",
             Command("ctcp", target="Zed|dcc", command="XDCC", argument="SEARCH ubuntu iso")),
            (b"/ctcp Zed|dcc xdcc cancel\0", Command("ctcp", target="Zed|dcc", command="XDCC", argument="cancel")),
            (b"/pknag Zed|dcc #5 1 60\0", Command("pknag", bot="Zed|dcc", pack="#5", ttl=1, delay=60)),
            (b"/pknag Zed|dcc #5 250 3600\0", Command("pknag", bot="Zed|dcc", pack="#5", ttl=250, delay=3600)),
            (b"/msg Zed|dcc " + b"x" * (512 - len(b"/msg Zed|dcc ")) + b"\0",
             Command("msg", target="Zed|dcc", text="x" * (512 - len(b"/msg Zed|dcc ")))),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(pb.parse_command(line), expected)

    def test_refused_lines(self):
        cases = [
            b"/exec -sh touch /tmp/x\0",
            b"/quit\0",
            b"/set weechat.look.x y\0",
            b"/msg Zed|dcc hi\r\n/exec rm -rf ~\0",
            b"/msg Zed|dcc hi\nthere\0",
            b"/msg Zed|dcc a\0/exec b\0",
            b"/msg -server x Zed|dcc hi\0",
            b"/msg *,#chan hi\0",
            b"/msg Zed|dcc\0",
            b"/join Zed|dcc\0",
            b"/join #ok,bad\0",
            b"/pknag Zed|dcc #5 ten 180\0",
            b"/pknag Zed|dcc #5 10\0",
            b"/LOAD -rs other.mrc\0",
            # Services, and the other ways of reaching them, are no bots.
            b"/msg NickServ SET PASSWORD hunter2\0",
            b"/msg chanserv DROP #packs\0",
            b"/msg MemoServ SEND x hi\0",
            b"/msg OperServ help\0",
            b"/msg HostServ ON\0",
            b"/msg Q AUTH me secret\0",
            b"/msg NickServ@services.example.net IDENTIFY x\0",
            b"/msg *status disconnect\0",
            b"/ctcp NickServ XDCC list\0",
            b"/pknag ChanServ #5 10 180\0",
            b"/nag nickserv #5\0",
            # A CTCP asks a bot for XDCC and nothing else; a message smuggles none in.
            b"/ctcp Zed|dcc DCC SEND x 2130706433 22 100\0",
            b"/ctcp Zed|dcc XDCC\0",
            b"/ctcp Zed|dcc XDCC batch 1-99\0",
            b"/ctcp Zed|dcc VERSION\0",
            b"/ctcp Zed|dcc xdcc send #1 \x01DCC SEND x 1 2 3\x01\0",
            b"/msg Zed|dcc \x01DCC SEND evil 2130706433 22 100\x01\0",
            # An IRC line ends at 512 bytes.
            b"/msg Zed|dcc " + b"x" * (513 - len(b"/msg Zed|dcc ")) + b"\0",
            b"/msg #packs " + b"x" * 10000 + b"\0",
            # Nags take 1 to 250 retries at least a minute apart.
            b"/pknag Zed|dcc #5 0 180\0",
            b"/pknag Zed|dcc #5 -3 180\0",
            b"/pknag Zed|dcc #5 251 180\0",
            b"/pknag Zed|dcc #5 10 59\0",
            b"/pknag Zed|dcc #5 1 0\0",
            b"/pknag Zed|dcc #5 10 -60\0",
            b"/pknag Zed|dcc #5 10 99999999999\0",
            # Names that would hide what they are: C1 controls and the no-break space.
            b"/msg Zed\x9b|dcc hi\0",
            b"/msg Zed|dcc\xa0 hi\0",
            b"/join #pa\x85cks\0",
            b"/pknag Zed\xa0|dcc #5 10 180\0",
            b"/UNLOAD\0",
            b"msg Zed|dcc hi\0",
            b"\0",
            b"",
        ]
        for line in cases:
            with self.subTest(line=line):
                self.assertIsInstance(pb.parse_command(line), Refusal)

    def test_refused_line_is_logged_and_not_run(self):
        core, client, _ = bridge()
        self.assertEqual(core.on_poke("COMMAND", "item", 1, b"/exec -sh touch /tmp/pwned\0"),
                         pb.NOT_PROCESSED)
        self.assertEqual(client.sent, [])
        self.assertTrue(any("/exec" in line for line in client.logged), client.logged)

    def test_commands_reach_the_client(self):
        core, client, _ = bridge()
        for line in [b"/join #a,#b\0", b"/part #a bye now\0", b"/msg Zed|dcc xdcc list\0",
                     b"/ctcp Zed|dcc XDCC send #2\0", b"/titlebar with Packhound\0"]:
            self.assertEqual(core.on_poke("command", "item", 1, line), pb.ACK)
        self.assertEqual(client.sent, [
            ("join", "#a", ""), ("join", "#b", ""), ("part", "#a", "bye now"),
            ("msg", "Zed|dcc", "xdcc list"), ("ctcp", "Zed|dcc", "XDCC", "send #2")])
        self.assertEqual(client.title, "with Packhound")

    def test_the_title_shows_with_its_control_bytes_escaped(self):
        core, client, _ = bridge()
        cases = [
            (b"/TITLEBAR with Packhound\0", "with Packhound"),
            (b"/TITLEBAR \x1b]0;owned\x07\x1b[2J\0", "\\x1b]0;owned\\x07\\x1b[2J"),
            (b"/TITLEBAR \x9b31m caf\xe9\x7f\0", "\\x9b31m caf\u00e9\\x7f"),
            (b"/TITLEBAR\0", ""),
        ]
        for line, shown in cases:
            with self.subTest(line=line):
                self.assertEqual(core.on_poke("COMMAND", "item", 1, line), pb.ACK)
                self.assertEqual(client.title, shown)

    def test_pokes_on_other_topics_are_not_processed(self):
        core, client, _ = bridge()
        self.assertEqual(core.on_poke("VERSION", "item", 1, b"/join #a\0"), pb.NOT_PROCESSED)
        self.assertEqual(core.on_execute("COMMAND", b"/join #a"), pb.NOT_PROCESSED)
        self.assertEqual(client.sent, [])


class Answers(unittest.TestCase):
    def test_requests(self):
        core, client, _ = bridge()
        client.joined = {"#packs": ["@Op", "+Voiced", "Alpha|dcc"], "#caf\u00e9": ["Me"]}
        cases = [
            ("CONNECTED", "item", (True, b"connected\0")),
            ("connected", "item", (True, b"connected\0")),
            ("CHANNELS", "dummy", (True, b"#packs #caf\xe9\0")),
            ("USERS", "#packs", (True, b"@Op +Voiced Alpha|dcc\0")),
            ("USERS", "#elsewhere", (True, b"\0")),
            ("VERSION", "item",
             (True, b"mIRC v6.03 compatible: WeeChat 3.8, Packhound bridge 1.0\0")),
            ("NOSUCH", "item", (False, b"")),
        ]
        for topic, item, expected in cases:
            with self.subTest(topic=topic, item=item):
                self.assertEqual(core.on_request(topic, item, 1), expected)
        client.connected = False
        self.assertEqual(core.on_request("CONNECTED", "item", 1), (True, b"not connected\0"))

    def test_connect_accepts_the_clients_topics_only(self):
        core, _, _ = bridge()
        for topic, expected in [("COMMAND", True), ("users", True), ("INIFILE", True),
                                ("IRCTEXT", False), ("", False)]:
            with self.subTest(topic=topic):
                self.assertEqual(core.on_connect(topic), expected)

    def test_inifile_lies_in_a_folder_it_creates_in_the_clients_configuration(self):
        with tempfile.TemporaryDirectory() as home:
            core, _, _ = bridge(FakeClient(config_dir=home))
            found, data = core.on_request("INIFILE", "item", 1)
            path = os.fsdecode(pb.from_cf_text(data))
            self.assertTrue(found)
            self.assertEqual(path, os.path.join(home, "packhound", "packhound.ini"))
            self.assertTrue(os.path.isdir(os.path.dirname(path)))


class Events(unittest.TestCase):
    def test_events_go_in_order_as_the_script_words_them(self):
        core, _, packhound = bridge()
        core.on_text("Alpha|dcc", "#1  5x [1M] a.zip")
        core.on_join("Bravo|dcc", "#packs")
        core.on_join("Bravo|dcc", "&local")
        core.on_text("Alpha|dcc", "\x01VERSION\x01")
        core.on_quit("Bravo|dcc")
        core.on_text("Caf\u00e9", "d\u00e9j\u00e0 \u20ac")
        self.assertEqual(packhound.received, [
            ("IRCTEXT", "Alpha|dcc", b"#1 5x [1M] a.zip\0"),
            ("IRCJOIN", "Bravo|dcc", b"#packs\0"),
            ("IRCQUIT", "Bravo|dcc", b"\0"),
            ("IRCTEXT", "Caf\u00e9", b"d\xc3\xa9j\xc3\xa0 \xe2\x82\xac\0"),
        ])

    def test_nothing_is_forwarded_while_unloaded(self):
        core, _, packhound = bridge()
        core.run(b"/UNLOAD -rs PakHnd.ini\0")
        core.on_text("Alpha|dcc", "hello")
        core.on_join("Alpha|dcc", "#packs")
        core.on_quit("Alpha|dcc")
        self.assertEqual(packhound.received, [])
        core.run(b"/LOAD -a PakHnd.ini\0")
        core.on_quit("Alpha|dcc")
        self.assertEqual(packhound.received, [("IRCQUIT", "Alpha|dcc", b"\0")])

    def test_busy_poke_is_retried_and_holds_back_the_rest(self):
        core, client, packhound = bridge()
        packhound.answers = [pb.BUSY, pb.TIMEOUT]
        core.on_text("A", "first")
        core.on_text("A", "second")
        self.assertEqual(packhound.received, [])
        self.assertEqual(client.fire_timers(), [pb.RETRY_SECONDS])
        self.assertEqual(packhound.received, [])
        client.fire_timers()
        self.assertEqual([e[2] for e in packhound.received], [b"first\0", b"second\0"])

    def test_events_posted_while_a_poke_is_out_wait_for_it(self):
        core, _, packhound = bridge()
        packhound.answers = ["hold"]
        core.on_text("A", "first")
        core.on_text("A", "second")
        self.assertEqual(len(core.events), 2)
        (topic, item, data), done = packhound.pending.pop()
        packhound.received.append((topic, item, data))
        done(pb.ACK)
        self.assertEqual([e[2] for e in packhound.received], [b"first\0", b"second\0"])

    def test_a_poke_busy_for_too_long_is_dropped_and_logged(self):
        now = [0.0]
        client = FakeClient()
        packhound = FakePackhound()
        queue = pb.EventQueue(packhound.poke, client.call_later, client.log, clock=lambda: now[0])
        packhound.answers = [pb.BUSY, pb.BUSY]
        queue.post("IRCTEXT", "A", "lost")
        queue.post("IRCTEXT", "A", "kept")
        now[0] = pb.GIVE_UP_SECONDS + 1
        client.fire_timers()
        self.assertEqual(packhound.received, [("IRCTEXT", "A", b"kept\0")])
        self.assertTrue(any("not taken" in line for line in client.logged), client.logged)

    def test_an_absent_packhound_costs_one_try_and_is_logged_once(self):
        core, client, packhound = bridge()
        packhound.answers = [pb.FAILED, pb.FAILED, pb.FAILED]
        for text in ["nobody", "hears", "this"]:
            core.on_text("A", text)
        core.on_text("A", "heard")
        self.assertEqual(client.timers, {})
        self.assertEqual(packhound.received, [("IRCTEXT", "A", b"heard\0")])
        self.assertEqual(len([line for line in client.logged if "not there" in line]), 1)


class Nagging(unittest.TestCase):
    def test_nag_runs_out_after_its_retries(self):
        core, client, packhound = bridge()
        core.run(b"/pknag Busy|dcc #3 2 60\0")
        self.assertEqual(client.sent, [("msg", "Busy|dcc", "xdcc send #3")])
        core.on_text("busy|DCC", "All slots full, Try Again later")
        self.assertEqual(client.fire_timers(), [60])
        core.on_text("Busy|dcc", "all slots full, try again later")
        client.fire_timers()
        # The script answers the last refusal once more, then gives up; requests go to the nick
        # as it last spoke.
        self.assertEqual(client.sent, [("msg", "Busy|dcc", "xdcc send #3"),
                                       ("msg", "busy|DCC", "xdcc send #3"),
                                       ("msg", "Busy|dcc", "xdcc send #3")])
        self.assertEqual([e[0] for e in packhound.received], ["IRCTEXT", "IRCTEXT", "NAGTTL"])
        core.on_text("Busy|dcc", "try again")
        self.assertEqual(client.timers, {})

    def test_a_nag_without_retries_is_one_request_and_ends_an_earlier_nag(self):
        for ttl in (0, -2):
            with self.subTest(ttl=ttl):
                book = pb.NagBook()
                self.assertEqual(book.start("Busy|dcc", "#4", 5, 60), [("request", "Busy|dcc", "#4")])
                self.assertEqual(book.start("Busy|dcc", "#5", ttl, 60), [("request", "Busy|dcc", "#5")])
                for _ in range(3):
                    self.assertEqual(book.heard("Busy|dcc", "try again"), [])
                self.assertIsNone(book.state("Busy|dcc"))

    def test_other_text_and_other_nicks_do_not_renag(self):
        core, client, _ = bridge()
        core.run(b"/pknag Busy|dcc #3 5 60\0")
        core.on_text("Busy|dcc", "you are in queue position 1")
        core.on_text("Other|dcc", "try again")
        self.assertEqual(client.timers, {})

    def test_stopnag_ends_the_nag_at_the_next_refusal(self):
        core, client, packhound = bridge()
        core.run(b"/nag Busy|dcc #3\0")
        core.run(b"/stopnag Busy|dcc\0")
        core.on_text("Busy|dcc", "try again")
        self.assertEqual(client.fire_timers(), [180])
        self.assertEqual(packhound.received[-1], ("NAGTTL", "Busy|dcc", b"\0"))

    def test_stopnag_of_a_bot_never_nagged_ends_with_nagttl_and_no_request(self):
        core, client, packhound = bridge()
        core.run(b"/stopnag Busy|dcc\0")
        core.on_text("Busy|dcc", "try again")
        self.assertEqual(client.timers, {})
        self.assertEqual(client.sent, [])
        self.assertEqual(packhound.received[-1], ("NAGTTL", "Busy|dcc", b"\0"))

    def test_transfer_end_reports_and_forgets_the_nag(self):
        for ok, event in [(True, "FILEDONE"), (False, "FILEFAIL")]:
            with self.subTest(ok=ok):
                core, client, packhound = bridge()
                core.run(b"/pknag Busy|dcc #3 5 60\0")
                core.on_text("Busy|dcc", "try again")
                core.on_transfer_ended("busy|dcc", ok)
                self.assertEqual(client.timers, {}, "a pending re-request would get it again")
                self.assertEqual(packhound.received[-1], (event, "busy|dcc", b"\0"))
                core.on_text("Busy|dcc", "try again")
                self.assertEqual(client.timers, {})


class Offers(unittest.TestCase):
    def test_only_asked_nicks_may_send_once_per_request(self):
        core, _, _ = bridge()
        core.run(b"/msg Alpha|dcc xdcc list\0")
        core.run(b"/msg Stranger hello\0")
        self.assertFalse(core.take_offer("Alpha|dcc"))
        self.assertFalse(core.take_offer("Stranger"))
        core.run(b"/msg Alpha|dcc XDCC SEND #1\0")
        core.run(b"/ctcp Bravo|dcc xdcc get #2\0")
        core.run(b"/pknag Charlie|dcc #3 5 60\0")
        self.assertEqual(core.offer_nicks(), {"Alpha|dcc", "Bravo|dcc", "Charlie|dcc"})
        for nick in ["alpha|DCC", "Bravo|dcc", "Charlie|dcc"]:
            with self.subTest(nick=nick):
                self.assertTrue(core.take_offer(nick))
                self.assertFalse(core.take_offer(nick))
        self.assertEqual(core.offer_nicks(), set())

    def test_each_renag_allows_one_more_offer(self):
        core, client, _ = bridge()
        core.run(b"/pknag Busy|dcc #3 5 60\0")
        core.on_text("Busy|dcc", "try again")
        client.fire_timers()
        self.assertEqual(core.offers.pending("Busy|dcc"), 2)

    def test_irc_case_folding(self):
        ledger = pb.OfferLedger()
        ledger.grant("Nick[a]")
        self.assertTrue(ledger.take("nick{A}"))


if __name__ == "__main__":
    unittest.main()
