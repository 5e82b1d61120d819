#!/usr/bin/perl
# The irssi bridge's own logic, loaded without irssi: what it makes of the names, command lines
# and events it meets, and what it sends back.
use strict;
use warnings;
use Cwd qw(abs_path);
use File::Basename qw(dirname);
use File::Temp qw(tempdir);
use Test::More;

my $script = $ENV{IRSSI_BRIDGE} // die "IRSSI_BRIDGE names the script to test\n";
$script = abs_path($script);
do $script or die "cannot load $script: " . ($@ || $!);

# A short name for the package under test.
BEGIN { *PB:: = *Packhound::Bridge:: }

subtest 'bus names' => sub {
    for (['mIRC', 'io.packhound.dde.mirc'],
         ['PakHnd', 'io.packhound.dde.pakhnd'],
         ['DDE Server', 'io.packhound.dde.dde_20server'],
         ['9lives', 'io.packhound.dde._39lives'],
         ['a9', 'io.packhound.dde.a9'],
         ["\xc4rger", 'io.packhound.dde._c4rger'],
         ["\x{c4}rger", 'io.packhound.dde._c4rger'],
         ['', ''],
         ['x' x 300, '']) {
        is(PB::bus_name($_->[0]), $_->[1], "\"$_->[0]\"");
    }
};

subtest 'the bus interface is the committed file' => sub {
    my $committed = abs_path(dirname(abs_path(__FILE__)) . '/../../dde/io.packhound.dde.Server.xml');
    is(abs_path(PB::interface_file()), $committed, 'read from where Packhound is built from');
    my $interface = PB::load_interface(PB::interface_file());
    ok(%{ $interface->{methods} }, 'with methods');
    ok(PB->can('on_' . lc $_), "$_ has its handler") for sort keys %{ $interface->{methods} };
    my $poke = PB::interface_method($interface, 'poke');
    is_deeply([$poke->{name}, $poke->{in}, $poke->{out}], ['Poke', 'ssuay', ['u']], 'a method found by its role');
    like($interface->{introspection},
         qr{\A<!DOCTYPE.*<interface name="\Q$interface->{name}\E">.*<interface name="org\.freedesktop\.DBus\.Introspectable">\s*<method name="Introspect">\s*<arg name="xml_data" type="s" direction="out"/>.*</node>\s*\z}s,
         'introspection answers the file, and the standard interface');
    is_deeply([PB::typed('ssuay', 'T', 'I', 1, "d\0")], [[s => 'T'], [s => 'I'], [u => 1], [ay => "d\0"]],
              'values typed by a signature');
    ok(!eval { PB::interface_method($interface, 'knock') }, 'a role the file has no method for is an error');
};

subtest 'text for Packhound is Latin-1' => sub {
    is(PB::to_latin1("caf\x{e9}"), "caf\xe9", 'a Latin-1 letter is one byte');
    is(PB::to_latin1("5 \x{20ac}"), '5 ?', 'what Latin-1 cannot hold is "?"');
    is(PB::to_latin1("\x{1f600}!"), '??!', 'beyond the first plane, one "?" per UTF-16 unit');
    is(PB::to_latin1("raw \xff"), "raw \xff", 'bytes stay bytes');
    is(PB::decode_client_text("caf\xc3\xa9"), "caf\x{e9}", 'UTF-8 from the client is read as such');
    for my $raw ("caf\xc3\xa9", "\xd0\xa0\xd0\xb5\xd0\xbc.mkv", "\xe9\x80\xb2\xe6\x92\x83 - 01", "caf\xe9 \xff", "plain") {
        is(PB::to_wire_text(PB::decode_client_text($raw)), $raw, "event text goes out as the server's bytes: $raw");
    }
    is(PB::to_wire_text("5 \x{20ac}"), "5 \xe2\x82\xac", 'a character beyond Latin-1 goes as UTF-8, not "?"');
    is(PB::decode_client_text("caf\xe9"), "caf\xe9", 'anything else byte for byte');
    is(PB::script_words('  #1   5x  a.zip '), '#1 5x a.zip', 'words with single spaces, as the script passes them');
};

subtest 'command lines' => sub {
    for (["/join #a,#b key\0", { name => 'join', channels => ['#a', '#b'], key => 'key' }],
         ['/JOIN #packs', { name => 'join', channels => ['#packs'], key => '' }],
         ['/part #a bye now', { name => 'part', channels => ['#a'], reason => 'bye now' }],
         ["/msg Zed|dcc xdcc  send #5\0", { name => 'msg', target => 'Zed|dcc', text => 'xdcc  send #5' }],
         ['/ctcp Zed|dcc xdcc send #5', { name => 'ctcp', target => 'Zed|dcc', command => 'XDCC', argument => 'send #5' }],
         ['/pknag Zed|dcc #5 10 180', { name => 'pknag', bot => 'Zed|dcc', pack => '#5', ttl => 10, delay => 180 }],
         ['/nag Zed|dcc #5', { name => 'pknag', bot => 'Zed|dcc', pack => '#5', ttl => 20, delay => 180 }],
         ['/pkrenag Zed|dcc #5', { name => 'pkrenag', bot => 'Zed|dcc', pack => '#5' }],
         ['/stopnag Zed|dcc', { name => 'stopnag', bot => 'Zed|dcc' }],
         ['/LOAD -rs PakHnd.ini', { name => 'load', file => 'PakHnd.ini' }],
         ['/unload -a "/home/me/.irssi/packhound/PakHnd.ini"', { name => 'unload', file => '/home/me/.irssi/packhound/PakHnd.ini' }],
         ['/TITLEBAR with Packhound', { name => 'titlebar', text => 'with Packhound' }],
         ['/TITLEBAR', { name => 'titlebar', text => '' }],
         ['/msg Servant|dcc xdcc list', { name => 'msg', target => 'Servant|dcc', text => 'xdcc list' }],
         ['/ctcp #packs XDCC list', { name => 'ctcp', target => '#packs', command => 'XDCC', argument => 'list' }],
         ['/ctcp Zed|dcc xdcc SEARCH ubuntu iso', { name => 'ctcp', target => 'Zed|dcc', command => 'XDCC', argument => 'SEARCH ubuntu iso' }],
         ['/pknag Zed|dcc #5 1 60', { name => 'pknag', bot => 'Zed|dcc', pack => '#5', ttl => 1, delay => 60 }],
         ['/pknag Zed|dcc #5 250 3600', { name => 'pknag', bot => 'Zed|dcc', pack => '#5', ttl => 250, delay => 3600 }],
         ['/msg Zed|dcc ' . ('x' x 499), { name => 'msg', target => 'Zed|dcc', text => 'x' x 499 }]) {
        is_deeply(PB::parse_command($_->[0]), $_->[1], substr $_->[0], 0, 60);
    }
    for (['/exec rm -rf ~', 'not a command Packhound may run'],
         ['/quit', 'not a command Packhound may run'],
         ['//join #a', 'not a command Packhound may run'],
         ['join #a', 'not a command'],
         ['', 'not a command'],
         ["/msg a hi\r\n/quit", 'line break or a NUL'],
         ["/msg a hi\n", 'line break or a NUL'],
         ["/msg a hi\0/quit\0", 'line break or a NUL'],
         ['/join -window #a', 'channel names only'],
         ['/join packs', 'channel names only'],
         ['/part', 'channel names only'],
         ['/msg -server x hi', 'nick or channel'],
         ['/msg a,b hi', 'nick or channel'],
         ['/msg * hi', 'nick or channel'],
         ['/msg Zed|dcc', 'nick or channel'],
         ['/ctcp Zed|dcc', 'nick or channel'],
         ['/pknag Zed|dcc #5 ten 180', 'retries and a delay'],
         ['/pknag Zed|dcc #5 10', 'retries and a delay'],
         ['/nag -Zed #5', 'a bot and a pack'],
         ['/stopnag', 'needs a bot'],
         ['/load -rs ../other.ini', 'takes only PakHnd.ini'],
         # Services, and the other ways of reaching them, are no bots.
         ['/msg NickServ SET PASSWORD hunter2', 'not a service'],
         ['/msg chanserv DROP #packs', 'not a service'],
         ['/msg MemoServ SEND x hi', 'not a service'],
         ['/msg OperServ help', 'not a service'],
         ['/msg Q AUTH me secret', 'not a service'],
         ['/msg NickServ@services.example.net IDENTIFY x', 'not a service'],
         ['/msg *status disconnect', 'not a service'],
         ['/ctcp NickServ XDCC list', 'not a service'],
         ['/pknag ChanServ #5 10 180', 'retries and a delay'],
         ['/nag nickserv #5', 'a bot and a pack'],
         # A CTCP asks a bot for XDCC and nothing else; a message smuggles none in.
         ['/ctcp Zed|dcc DCC SEND x 2130706433 22 100', 'only XDCC'],
         ['/ctcp Zed|dcc XDCC', 'only XDCC'],
         ['/ctcp Zed|dcc XDCC batch 1-99', 'only XDCC'],
         ['/ctcp Zed|dcc VERSION', 'only XDCC'],
         ["/ctcp Zed|dcc xdcc send #1 \x01DCC SEND x 1 2 3\x01", 'only XDCC'],
         ["/msg Zed|dcc \x01DCC SEND evil 2130706433 22 100\x01", 'plain text only'],
         # An IRC line ends at 512 bytes.
         ['/msg Zed|dcc ' . ('x' x 500), 'longer than 512 bytes'],
         ['/msg #packs ' . ('x' x 10000), 'longer than 512 bytes'],
         # Nags take 1 to 250 retries at least a minute apart.
         ['/pknag Zed|dcc #5 0 180', '1 to 250 retries'],
         ['/pknag Zed|dcc #5 -3 180', '1 to 250 retries'],
         ['/pknag Zed|dcc #5 251 180', '1 to 250 retries'],
         ['/pknag Zed|dcc #5 10 59', '1 to 250 retries'],
         ['/pknag Zed|dcc #5 1 0', '1 to 250 retries'],
         ['/pknag Zed|dcc #5 10 -60', '1 to 250 retries'],
         ['/pknag Zed|dcc #5 10 99999999999999999999', '1 to 250 retries'],
         # Names that would hide what they are: C1 controls and the no-break space.
         ["/msg Zed\x9b|dcc hi", 'not a service'],
         ["/msg Zed|dcc\xa0 hi", 'not a service'],
         ["/join #pa\x85cks", 'channel names only'],
         ["/pknag Zed\xa0|dcc #5 10 180", 'retries and a delay']) {
        my $parsed = PB::parse_command($_->[0]);
        like($parsed->{refused} // '(run)', qr/\Q$_->[1]\E/, 'refused: ' . PB::visible(substr $_->[0], 0, 60));
    }
};

# A bridge on a fake client: what it sends, what it pokes, and timers fired by hand.
sub fake_bridge {
    my %seen = (sent => [], pokes => [], timers => {}, log => []);
    my $next = 0;
    my $folder = tempdir(CLEANUP => 1);
    my $client = {
        version    => '1.4.3',
        connected  => sub { 1 },
        channels   => sub { ('#packs', "#caf\x{e9}") },
        users      => sub { $_[0] eq '#packs' ? ('@Op', 'Zed|dcc') : () },
        config_dir => sub { $folder },
        message    => sub { push @{ $seen{sent} }, "msg $_[0] $_[1]" },
        ctcp       => sub { push @{ $seen{sent} }, "ctcp $_[0] $_[1] $_[2]" },
        join       => sub { push @{ $seen{sent} }, "join $_[0]" },
        part       => sub { push @{ $seen{sent} }, "part $_[0]" },
        later      => sub { my $id = ++$next; $seen{timers}{$id} = [@_]; $id },
        cancel     => sub { delete $seen{timers}{ $_[0] } },
        log        => sub { push @{ $seen{log} }, $_[0] },
    };
    my $poke = sub { my ($topic, $item, $data, $done) = @_; push @{ $seen{pokes} }, "$topic $item $data"; $done->('ack') };
    my $bridge = PB::new_bridge(client => $client, poke => $poke, now => sub { 0 });
    return ($bridge, \%seen, $folder);
}

sub fire_timers {
    my ($seen) = @_;
    my @due = map { delete $seen->{timers}{$_} } sort keys %{ $seen->{timers} };
    $_->[1]->() for @due;
    return map { $_->[0] } @due;
}

sub run_line { my ($bridge, $line) = @_; return PB::run_command($bridge, "$line\0") }

subtest 'answers to Packhound' => sub {
    my ($bridge, $seen, $folder) = fake_bridge();
    is(PB::on_request($bridge, 'connected', 'item'), "connected\0", 'CONNECTED, any case');
    is(PB::on_request($bridge, 'CHANNELS', 'dummy'), "#packs #caf\xe9\0", 'CHANNELS in Latin-1');
    is(PB::on_request($bridge, 'USERS', '#packs'), "\@Op Zed|dcc\0", 'USERS with their mode characters');
    is(PB::on_request($bridge, 'USERS', '#nowhere'), "\0", 'USERS of a channel the client is not on');
    like(PB::on_request($bridge, 'VERSION', 'item'), qr/^mIRC v6\.03 compatible: irssi 1\.4\.3, Packhound bridge 1\.0\0\z/,
         'VERSION reads as mIRC 6.03, so Packhound writes the script with the nag aliases');
    is(PB::on_request($bridge, 'INIFILE', 'item'), "$folder/packhound/packhound.ini\0", 'INIFILE in our own folder');
    ok(-d "$folder/packhound", 'which exists, for Packhound to write into');
    is(PB::on_request($bridge, 'OTHER', 'item'), undef, 'other topics are not answered');
    ok(PB::on_connect($bridge, 'command') && !PB::on_connect($bridge, 'EXEC'), 'conversations on our topics only');
    is(PB::on_poke($bridge, 'OTHER', 'item', 1, "/join #a\0"), PB::NOT_PROCESSED(), 'commands only on COMMAND');
    is(PB::on_poke($bridge, 'COMMAND', 'item', 1, "/exec ls\0"), PB::NOT_PROCESSED(), 'refused');
    like($seen->{log}[-1], qr{refused "/exec ls"}, 'and the user sees why');
    is(PB::on_poke($bridge, 'COMMAND', 'item', 1, "/join #a\0"), PB::ACK(), 'run');
    is_deeply($seen->{sent}, ['join #a'], 'only what was run reached the client');
};

subtest 'the title shows with its control bytes escaped' => sub {
    my ($bridge, $seen) = fake_bridge();
    for (["/TITLEBAR with Packhound", 'title: with Packhound'],
         ["/TITLEBAR \x1b]0;owned\x07\x1b[2J", 'title: \x1b]0;owned\x07\x1b[2J'],
         ["/TITLEBAR \x9b31m caf\xe9\x7f", "title: \\x9b31m caf\xe9\\x7f"]) {
        run_line($bridge, $_->[0]);
        is($seen->{log}[-1], $_->[1], $_->[1]);
    }
    run_line($bridge, "/msg Zed\x9b|dcc hi");
    like($seen->{log}[-1], qr/^refused "\/msg Zed\\x9b\|dcc hi"/, 'a refused line shows escaped too');
};

subtest 'events go to Packhound only while the script is loaded' => sub {
    my ($bridge, $seen) = fake_bridge();
    PB::on_text($bridge, 'Zed|dcc', 'before');
    is_deeply($seen->{pokes}, [], 'nothing before /LOAD');
    run_line($bridge, '/LOAD -rs PakHnd.ini');
    PB::on_text($bridge, 'Zed|dcc', "#1  5x caf\x{e9}");
    PB::on_text($bridge, 'Zed|dcc', "\x01VERSION\x01");
    PB::on_join($bridge, 'Zed|dcc', '#packs');
    PB::on_join($bridge, 'Zed|dcc', '&local');
    PB::on_quit($bridge, 'Zed|dcc');
    run_line($bridge, '/UNLOAD -rs PakHnd.ini');
    PB::on_text($bridge, 'Zed|dcc', 'after');
    is_deeply($seen->{pokes}, ["IRCTEXT Zed|dcc #1 5x caf\xe9\0", "IRCJOIN Zed|dcc #packs\0", "IRCQUIT Zed|dcc \0"],
              'messages, joins to # channels and quits, in order');
};

subtest 'nagging' => sub {
    my ($bridge, $seen) = fake_bridge();
    run_line($bridge, '/LOAD -rs PakHnd.ini');
    run_line($bridge, '/pknag Zed|dcc #5 2 90');
    is_deeply($seen->{sent}, ['msg Zed|dcc xdcc send #5'], 'the first request at once');
    PB::on_text($bridge, 'Someone', 'try again later');
    PB::on_text($bridge, 'Zed|dcc', 'queue is full');
    is(scalar keys %{ $seen->{timers} }, 0, 'neither someone else nor other words start a retry');
    PB::on_text($bridge, 'ZED|DCC', 'All Slots Full, Try Again Later');
    is_deeply([fire_timers($seen)], [90000], 'a refusal, by message or notice and in any case, retries after the delay');
    is(lc $seen->{sent}[-1], 'msg zed|dcc xdcc send #5', 'with the same pack, to the nick as it refused');
    PB::on_text($bridge, 'Zed|dcc', 'try again');
    is($seen->{pokes}[-1], "NAGTTL Zed|dcc \0", 'the last retry ends the nag');
    is_deeply([fire_timers($seen)], [90000], 'and is still sent, as the script sends it');
    PB::on_text($bridge, 'Zed|dcc', 'try again');
    is(scalar keys %{ $seen->{timers} }, 0, 'after that the bot is no longer nagged');
    is(scalar(grep { /^NAGTTL/ } @{ $seen->{pokes} }), 1, 'and NAGTTL came once');

    run_line($bridge, '/nag Zed|dcc #6');
    run_line($bridge, '/stopnag zed|dcc');
    PB::on_text($bridge, 'Zed|dcc', 'try again');
    is($seen->{pokes}[-1], "NAGTTL Zed|dcc \0", '/stopnag: the next refusal is the last');

    run_line($bridge, '/pknag Zed|dcc #7 5 60');
    PB::on_text($bridge, 'Zed|dcc', 'try again');
    PB::on_transfer_ended($bridge, 'Zed|dcc', 1);
    is($seen->{pokes}[-1], "FILEDONE Zed|dcc \0", 'a finished get is reported');
    is(scalar keys %{ $seen->{timers} }, 0, 'and leaves no retry behind');
    PB::on_text($bridge, 'Zed|dcc', 'try again');
    is(scalar keys %{ $seen->{timers} }, 0, 'nor any nag state');
    PB::on_transfer_ended($bridge, 'Zed|dcc', 0);
    is($seen->{pokes}[-1], "FILEFAIL Zed|dcc \0", 'a failed one too');
};

subtest 'a nag without retries is one request' => sub {
    for my $ttl (0, -2) {
        my $book = Packhound::NagBook->new;
        $book->start('Busy|dcc', '#4', 5, 60);
        is_deeply([$book->start('Busy|dcc', '#5', $ttl, 60)], [[request => 'Busy|dcc', '#5']], "$ttl: the request goes");
        is_deeply([map { $book->heard('Busy|dcc', 'try again') } 1 .. 3], [], "$ttl: and no refusal repeats it");
        is($book->state('Busy|dcc'), undef, "$ttl: nor the nag before it");
    }
};

subtest 'DCC offers are taken once per pack asked' => sub {
    my ($bridge) = fake_bridge();
    my $offers = $bridge->{offers};
    run_line($bridge, '/msg Zed|dcc xdcc list');
    ok(!$offers->take('Zed|dcc'), 'asking for the list lets no file in');
    run_line($bridge, '/msg Zed|dcc xdcc send #1');
    run_line($bridge, '/ctcp Zed|dcc XDCC get #2');
    run_line($bridge, '/pknag Other #3 1 60');
    ok($offers->take('zed|DCC'), 'a pack asked by message');
    ok($offers->take('Zed|dcc'), 'one asked by CTCP');
    ok(!$offers->take('Zed|dcc'), 'no more than were asked');
    ok($offers->take('Other'), 'a nag asks too');
    ok(!$offers->take('Mallory'), 'nobody else');
    run_line($bridge, '/msg Zed[dcc xdcc send #1');
    ok($offers->take('zed{DCC'), 'nicks compare as IRC servers compare them');
};

subtest 'events wait for Packhound while it is busy' => sub {
    my ($now, @answers, @tries, @timers, @log) = (0);
    my $queue = Packhound::EventQueue->new(
        poke  => sub { my ($topic, $item, $data, $done) = @_; push @tries, $topic; my $a = shift @answers; $done->($a) if $a },
        later => sub { push @timers, $_[1] },
        log   => sub { push @log, $_[0] },
        now   => sub { $now });
    @answers = ('busy');
    $queue->post(IRCTEXT => 'a', 'one');
    $queue->post(IRCTEXT => 'b', 'two');
    is_deeply(\@tries, ['IRCTEXT'], 'the second waits behind the busy first');
    @answers = ('timeout', 'ack', 'ack');
    $now = 1000;
    (shift @timers)->() while @timers;
    is(scalar @tries, 4, 'the first is tried again until taken, then the second goes');
    is_deeply(\@log, [], 'nothing lost');
    @answers = ('busy');
    $queue->post(NAGTTL => 'c', '');
    $now += PB::GIVE_UP_MS();
    @answers = ('busy', 'failed');
    $queue->post(IRCQUIT => 'd', '');
    (shift @timers)->() while @timers;
    like($log[0], qr/^NAGTTL c not taken/, 'busy for too long: given up, and said so');
    like($log[1], qr/^IRCQUIT d not taken.*failed/, 'a Packhound that is not there is not waited for');
};

done_testing;
