# Packhound bridge for irssi.
#
# Packhound drives the user's own IRC client over a DDE link carried on the D-Bus session bus.
# This script makes irssi that client: it publishes the client's DDE service (by default "mIRC",
# the name Packhound looks for), answers Packhound's questions, runs the few commands Packhound
# sends, keeps the nagging that Packhound's own script would keep, and pokes what irssi sees to
# Packhound's service "PakHnd".
#
#   /script load packhound          (or put it into ~/.irssi/scripts/autorun)
#   /set packhound_service mIRC     the DDE service to publish, Packhound's "DDE Server"
#
# The bus connection is driven from irssi's own loop, so irssi never waits on Packhound. Only the
# commands Packhound needs are run; anything else poked at the client is refused and shown here.
# A DCC offer is taken only from a nick that Packhound asked for a pack, once per request, into
# irssi's own download folder under irssi's own file naming.
#
# Needs Debian's libnet-dbus-perl. Loaded outside irssi (for its tests) it defines the logic only.

use strict;
use warnings;
use Time::HiRes ();

our $VERSION = '1.0';
our %IRSSI = (
    authors     => 'Packhound',
    name        => 'packhound',
    description => 'Lets Packhound catalogue XDCC bots through irssi',
    license     => 'GPL',
);

package Packhound::Bridge {
no warnings 'redefine';

use constant {
    DEFAULT_SERVICE   => 'mIRC',
    PACKHOUND_SERVICE => 'PakHnd',
    BUS_NAME_PREFIX   => 'io.packhound.dde.',
    OBJECT_PATH       => '/dde',
    BUSY_ERROR        => 'io.packhound.dde.Error.Busy',
    ACCESS_DENIED     => 'org.freedesktop.DBus.Error.AccessDenied',
    BRIDGE_VERSION    => '1.0',
    FORMAT_TEXT       => 1,
    ACK               => 0x8000,
    BUSY              => 0x4000,
    NOT_PROCESSED     => 0,
    SCRIPT_NAME       => 'PakHnd.ini',
    INI_FOLDER        => 'packhound',
    INI_NAME          => 'packhound.ini',
    # Packhound waits this long for a poke of its own; ours to it get the same.
    POKE_TIMEOUT_MS => 5000,
    RETRY_MS        => 40,
    # Packhound answers busy only while it starts or waits on the client; an event it has not
    # taken after this long is not going to be taken.
    GIVE_UP_MS => 10000,
};

my @TOPICS = qw(COMMAND CONNECTED USERS CHANNELS VERSION INIFILE);
my %ALLOWED = map { $_ => 1 } qw(join part msg ctcp pknag pkrenag nag stopnag load unload titlebar);
# An IRC line ends at 512 bytes; nothing Packhound sends comes near it.
use constant MAX_LINE_BYTES => 512;
# What a CTCP may ask of a bot: the XDCC requests, never a DCC of its own.
my @XDCC_REQUESTS = qw(list send get info remove search cancel);
# Packhound nags with 1 to 250 retries, a minute or more apart; the longest delay is what a
# client's timer of signed 32-bit milliseconds holds.
my @NAG_RETRIES = (1, 250);
my @NAG_DELAY_SECONDS = (60, 2147483);
# The network's services keep the user's account, channels and memos; no bot is one, and a line
# to one could change a password or drop a channel.
my %SERVICES = map { $_ => 1 } qw(nickserv chanserv memoserv operserv hostserv botserv helpserv statserv saslserv
                                  authserv global q x);

# --- The bus interface ----------------------------------------------------------------------------

# What every object on the bus also answers; the arguments named as D-Bus itself names them.
my $INTROSPECTABLE = <<'XML';
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect">
      <arg name="xml_data" type="s" direction="out"/>
    </method>
  </interface>
XML

# The DDE link's bus interface is described once, in the introspection file that Packhound's own
# server is generated from. It is installed as share/packhound/dde beside share/packhound/bridges,
# and stands in the same place in the source tree: a script linked from there finds it two folders
# up; a copy looks where Packhound installs its data.
sub interface_file {
    require Cwd;
    require File::Basename;
    my $name = 'io.packhound.dde.Server.xml';
    my $script = Cwd::abs_path(__FILE__) // __FILE__;
    my @data = ($ENV{XDG_DATA_HOME} || ($ENV{HOME} // '') . '/.local/share',
                split /:/, ($ENV{XDG_DATA_DIRS} || '/usr/local/share:/usr/share'));
    my @candidates = (File::Basename::dirname($script) . "/../../dde/$name",
                      map { "$_/packhound/dde/$name" } grep { length } @data);
    my ($found) = grep { -f } @candidates;
    return $found // $candidates[0];
}

# The interface as { name, methods => { Name => { name, in => signature, out => [types] } },
# introspection => the file with the Introspectable interface added }.
sub load_interface {
    my ($path) = @_;
    require XML::Twig;
    open my $in, '<:raw', $path or die "cannot read the bus interface $path: $!\n";
    my $text = do { local $/; <$in> };
    close $in;
    my @interfaces = XML::Twig->new->parse($text)->root->children('interface');
    die "$path describes " . scalar(@interfaces) . " interfaces, not one\n" unless @interfaces == 1;
    my %methods;
    for my $method ($interfaces[0]->children('method')) {
        my @args = $method->children('arg');
        my @in = grep { ($_->att('direction') // 'in') eq 'in' } @args;
        my @out = grep { ($_->att('direction') // 'in') eq 'out' } @args;
        $methods{ $method->att('name') } = {
            name => $method->att('name'),
            in   => join('', map { $_->att('type') } @in),
            out  => [map { $_->att('type') } @out],
        };
    }
    (my $introspection = $text) =~ s{</node>\s*\z}{$INTROSPECTABLE</node>\n};
    return { name => $interfaces[0]->att('name'), methods => \%methods, introspection => $introspection };
}

# The method whose name is the role's in any case: 'poke' is Poke.
sub interface_method {
    my ($interface, $role) = @_;
    my ($method) = grep { lc $_->{name} eq $role } values %{ $interface->{methods} };
    die "the bus interface $interface->{name} has no method for $role\n" unless $method;
    return $method;
}

# [type => value] pairs for the values of a signature of simple types and byte arrays.
sub typed {
    my ($signature, @values) = @_;
    my @types = $signature =~ /(a?.)/g;
    return map { [$types[$_] => $values[$_]] } 0 .. $#values;
}

# --- Names and text -------------------------------------------------------------------------------

# Text as the Latin-1 bytes Packhound reads. Packhound's own client turns what Latin-1 cannot
# hold into "?" for each UTF-16 unit, so a character beyond the first plane gives two.
sub to_latin1 {
    my ($text) = @_;
    return '' unless defined $text;
    return $text unless utf8::is_utf8($text) || $text =~ /[^\x00-\xff]/;
    return join '', map { my $c = ord; $c <= 0xff ? chr $c : $c > 0xffff ? '??' : '?' } split //, $text;
}

# Event text as the bytes the server sent: what was read as UTF-8 goes back to UTF-8, other bytes
# stay as they came; no character becomes "?".
sub to_wire_text {
    my ($text) = @_;
    return '' unless defined $text;
    return $text unless utf8::is_utf8($text) || $text =~ /[^\x00-\xff]/;
    my $copy = $text;
    utf8::encode($copy);
    return $copy;
}

# What irssi hands a script is UTF-8 when it can be; anything else is taken byte for byte.
sub decode_client_text {
    my ($text) = @_;
    return '' unless defined $text;
    return $text if utf8::is_utf8($text);
    my $copy = $text;
    return utf8::decode($copy) ? $copy : $text;
}

sub bus_name {
    my ($service) = @_;
    my $raw = to_latin1($service);
    return '' if $raw eq '';
    my $name = BUS_NAME_PREFIX;
    my $first = 1;
    for my $byte (unpack 'C*', $raw) {
        # DDE names compare without regard to case; only ASCII letters fold, as in every peer.
        $byte += 0x20 if $byte >= 0x41 && $byte <= 0x5a;
        if (($byte >= 0x61 && $byte <= 0x7a) || ($byte >= 0x30 && $byte <= 0x39 && !$first)) {
            $name .= chr $byte;
        } else {
            $name .= sprintf '_%02x', $byte;
        }
        $first = 0;
    }
    return length($name) <= 255 ? $name : '';
}

# IRC's own case folding (rfc1459), so that nag state and asked nicks match as servers match.
sub irc_lower {
    my ($nick) = @_;
    (my $folded = lc $nick) =~ tr/[]\\~/{}|^/;
    return $folded;
}

# The words of a message as the client-side script passes them on: single spaces between.
sub script_words {
    my ($text) = @_;
    return join ' ', grep { length } split / /, $text;
}

# Text from others as a line may show it: control characters (C0, DEL, C1) as \xNN, so that
# nothing in it can steer the terminal.
sub visible {
    my ($text) = @_;
    $text =~ s/([\x00-\x1f\x7f-\x9f])/sprintf '\\x%02x', ord $1/ge;
    return $text;
}

sub is_pack_request {
    my ($text) = @_;
    my @words = split ' ', lc $text;
    return @words >= 2 && $words[0] eq 'xdcc' && ($words[1] eq 'send' || $words[1] eq 'get');
}

# --- Commands -------------------------------------------------------------------------------------

# One nick or channel. A leading "-" would be an option of irssi's own command, a comma would
# reach several targets, "*" means the current window to irssi (and starts a bouncer's own
# "*status"). C1 controls and the no-break space would hide what the name is.
sub is_target {
    my ($word) = @_;
    return defined $word && $word ne '' && $word !~ /^[-*:]/ && $word !~ /[,\x00-\x20\x7f-\xa0]/;
}

sub is_channel {
    my ($word) = @_;
    return is_target($word) && $word =~ /^[#&+!]/;
}

# A channel, or a nick that is not one of the network's services; "nick@server" reaches a service
# by its server's name.
sub is_recipient {
    my ($word) = @_;
    return 0 unless is_target($word);
    return 1 if $word =~ /^[#&+!]/;
    my $name = irc_lower($word);
    return !$SERVICES{$name} && $name !~ /serv\z/ && $word !~ /[\@%!]/;
}

sub in_range {
    my ($number, $low, $high) = @_;
    return length($number) <= 12 && $number >= $low && $number <= $high;
}

sub is_whole_number { return defined $_[0] && $_[0] =~ /^-?[0-9]+$/ }

# The text after the first $count words, apart from its leading spaces.
sub text_after {
    my ($rest, $count) = @_;
    for (1 .. $count) {
        $rest =~ s/^ *//;
        $rest = $rest =~ / / ? substr($rest, index($rest, ' ') + 1) : '';
    }
    $rest =~ s/^ *//;
    return $rest;
}

# Reads one poked command line (Latin-1 bytes, NUL-terminated or not) into
# { name => ..., args... } or { refused => reason }.
sub parse_command {
    my ($data) = @_;
    $data =~ s/\0\z//;
    return { refused => 'the line holds a line break or a NUL' } if $data =~ /[\r\n\0]/;
    return { refused => 'the line is longer than ' . MAX_LINE_BYTES . ' bytes' } if length $data > MAX_LINE_BYTES;
    my @words = grep { length } split / /, $data;
    return { refused => 'not a command' } unless @words && $words[0] =~ m{^/};
    my $name = lc substr($words[0], 1);
    my @args = @words[1 .. $#words];
    (my $rest = $data) =~ s/^ *\Q$words[0]\E *//;
    return { refused => "/" . substr($words[0], 1) . " is not a command Packhound may run" }
        unless $ALLOWED{$name};

    if ($name eq 'join' || $name eq 'part') {
        my @channels = grep { length } split /,/, ($args[0] // '');
        return { refused => "/$name takes channel names only" }
            unless @channels && !grep { !is_channel($_) } @channels;
        return $name eq 'join'
            ? { name => 'join', channels => \@channels, key => $args[1] // '' }
            : { name => 'part', channels => \@channels, reason => text_after($rest, 1) };
    }
    if ($name eq 'msg') {
        return { refused => '/msg needs a nick or channel, not a service, and a text' }
            unless @args >= 2 && is_recipient($args[0]);
        my $text = text_after($rest, 1);
        # A message that holds \x01 is a CTCP, which goes by /ctcp and its rules.
        return { refused => '/msg takes plain text only' } if $text =~ /\x01/;
        return { name => 'msg', target => $args[0], text => $text };
    }
    if ($name eq 'ctcp') {
        return { refused => '/ctcp needs a nick or channel, not a service, and a request' }
            unless @args >= 2 && is_recipient($args[0]);
        my $argument = text_after($rest, 2);
        my ($request) = split / /, lc $argument;
        return { refused => '/ctcp takes only XDCC ' . join('|', map { uc } @XDCC_REQUESTS) }
            unless uc $args[1] eq 'XDCC' && defined $request && grep({ $_ eq $request } @XDCC_REQUESTS)
                && $argument !~ /\x01/;
        return { name => 'ctcp', target => $args[0], command => 'XDCC', argument => $argument };
    }
    if ($name eq 'pknag') {
        return { refused => '/pknag needs a bot, a pack, a number of retries and a delay' }
            unless @args >= 4 && is_recipient($args[0]) && is_whole_number($args[2]) && is_whole_number($args[3]);
        return { refused => "/pknag takes $NAG_RETRIES[0] to $NAG_RETRIES[1] retries and a delay of "
                     . "$NAG_DELAY_SECONDS[0] to $NAG_DELAY_SECONDS[1] seconds" }
            unless in_range($args[2], @NAG_RETRIES) && in_range($args[3], @NAG_DELAY_SECONDS);
        return { name => 'pknag', bot => $args[0], pack => $args[1], ttl => 0 + $args[2], delay => 0 + $args[3] };
    }
    if ($name eq 'nag') {
        return { refused => '/nag needs a bot and a pack' } unless @args >= 2 && is_recipient($args[0]);
        return { name => 'pknag', bot => $args[0], pack => $args[1], ttl => 20, delay => 180 };
    }
    if ($name eq 'pkrenag') {
        return { refused => '/pkrenag needs a bot and a pack' } unless @args >= 2 && is_recipient($args[0]);
        return { name => 'pkrenag', bot => $args[0], pack => $args[1] };
    }
    if ($name eq 'stopnag') {
        return { refused => '/stopnag needs a bot' } unless @args && is_recipient($args[0]);
        return { name => 'stopnag', bot => $args[0] };
    }
    if ($name eq 'load' || $name eq 'unload') {
        (my $file = join ' ', grep { !/^-/ } @args) =~ s/^"|"$//g;
        (my $base = $file) =~ s{.*[/\\]}{};
        # Packhound loads only the script it wrote, and this bridge has that script built in.
        return { refused => "/$name takes only " . SCRIPT_NAME } unless lc $base eq lc SCRIPT_NAME;
        return { name => $name, file => $file };
    }
    return { name => 'titlebar', text => $rest };
}

# --- Nagging --------------------------------------------------------------------------------------

# Per-bot nag state, kept as the client-side script keeps its three variables per bot. Each step
# answers what the bridge must do: [request => bot, pack] now, [later => seconds, bot, pack], or
# [poke => event, bot].
package Packhound::NagBook {
    sub new { return bless { bots => {} }, shift }

    sub state { my ($self, $bot) = @_; return $self->{bots}{ Packhound::Bridge::irc_lower($bot) } }

    sub start {
        my ($self, $bot, $pack, $ttl, $delay) = @_;
        my $key = Packhound::Bridge::irc_lower($bot);
        # Without retries there is nothing to repeat: the plain request, and no nag left behind,
        # not even one started earlier for the bot.
        if ($ttl > 0) {
            $self->{bots}{$key} = { pack => $pack, ttl => $ttl, delay => $delay };
        } else {
            delete $self->{bots}{$key};
        }
        return ([request => $bot, $pack]);
    }

    sub stop {
        my ($self, $bot) = @_;
        # As the script: the retries become 1 whether or not the bot is nagged, so its next
        # refusal is answered one last time and ends with NAGTTL.
        ($self->{bots}{ Packhound::Bridge::irc_lower($bot) } //= {})->{ttl} = 1;
        return ();
    }

    # A message or notice from $nick. Real bots refuse by notice, so both count, as in the script.
    sub heard {
        my ($self, $nick, $text) = @_;
        my $key = Packhound::Bridge::irc_lower($nick);
        my $state = $self->{bots}{$key};
        return () unless $state && defined $state->{ttl} && $text =~ /try again/i;
        my @actions;
        push @actions, [later => (($state->{delay} // 0) > 0 ? $state->{delay} : 0), $nick, $state->{pack}]
            if defined $state->{pack};
        if (--$state->{ttl} <= 0) {
            delete $state->{ttl};
            push @actions, [poke => 'NAGTTL', $nick];
        }
        delete $self->{bots}{$key} unless defined $state->{pack} || defined $state->{ttl};
        return @actions;
    }

    sub ended {
        my ($self, $nick, $ok) = @_;
        delete $self->{bots}{ Packhound::Bridge::irc_lower($nick) };
        return ([poke => ($ok ? 'FILEDONE' : 'FILEFAIL'), $nick]);
    }
}

# Which nicks may send a file: one offer for each pack asked of them, none otherwise.
package Packhound::OfferLedger {
    sub new { return bless { grants => {} }, shift }
    sub grant { my ($self, $nick) = @_; $self->{grants}{ Packhound::Bridge::irc_lower($nick) }++ }
    sub pending { my ($self, $nick) = @_; return $self->{grants}{ Packhound::Bridge::irc_lower($nick) } // 0 }

    sub take {
        my ($self, $nick) = @_;
        my $key = Packhound::Bridge::irc_lower($nick);
        return 0 unless $self->{grants}{$key};
        delete $self->{grants}{$key} unless --$self->{grants}{$key};
        return 1;
    }
}

# Events to Packhound, poked one at a time and in order. A poke answered busy or lost to a
# time-out is tried again every RETRY_MS and the events behind it wait, until GIVE_UP_MS have
# passed since its first try. $poke->(topic, item, data, done) sends one and later calls
# done('ack' | 'busy' | 'timeout' | 'failed' | 'refused'); $later->(ms, code) runs code once.
package Packhound::EventQueue {
    sub new {
        my ($class, %args) = @_;
        return bless { %args, queue => [], in_flight => 0, waiting => 0, first_try => undef }, $class;
    }

    sub post {
        my ($self, $topic, $item, $text) = @_;
        push @{ $self->{queue} }, [$topic, Packhound::Bridge::to_latin1($item), Packhound::Bridge::to_wire_text($text) . "\0"];
        $self->send_next unless $self->{in_flight} || $self->{waiting};
    }

    sub send_next {
        my ($self) = @_;
        my $head = $self->{queue}[0] or return;
        $self->{first_try} //= $self->{now}->();
        $self->{in_flight} = 1;
        $self->{poke}->(@$head, sub { $self->done(@_) });
    }

    sub done {
        my ($self, $result) = @_;
        $self->{in_flight} = 0;
        my $head = $self->{queue}[0];
        if (($result eq 'busy' || $result eq 'timeout')
            && $self->{now}->() - $self->{first_try} < Packhound::Bridge::GIVE_UP_MS) {
            $self->{waiting} = 1;
            $self->{later}->(Packhound::Bridge::RETRY_MS, sub { $self->{waiting} = 0; $self->send_next });
            return;
        }
        $self->{log}->("$head->[0] $head->[1] not taken by " . Packhound::Bridge::PACKHOUND_SERVICE . " ($result)")
            unless $result eq 'ack';
        shift @{ $self->{queue} };
        $self->{first_try} = undef;
        $self->send_next;
    }
}

# --- The bridge -----------------------------------------------------------------------------------

# The client as Packhound sees it. $client is a hash of code refs into irssi (or a test's fake):
# connected, channels, users(channel), config_dir, message(target, text), ctcp(target, command,
# argument), join(channel, key), part(channel, reason), later(ms, code) -> handle, cancel(handle),
# log(text), version; $poke is as for Packhound::EventQueue.
sub new_bridge {
    my (%args) = @_;
    my $bridge = {
        client  => $args{client},
        loaded  => 0,
        nags    => Packhound::NagBook->new,
        offers  => Packhound::OfferLedger->new,
        timers  => {},
    };
    $bridge->{events} = Packhound::EventQueue->new(
        poke => $args{poke}, later => $args{client}{later}, log => $args{client}{log}, now => $args{now});
    return $bridge;
}

sub on_connect {
    my ($bridge, $topic) = @_;
    return scalar grep { $_ eq uc $topic } @TOPICS;
}

sub on_poke {
    my ($bridge, $topic, $item, $format, $data) = @_;
    return NOT_PROCESSED unless uc $topic eq 'COMMAND';
    return run_command($bridge, $data);
}

# The client takes no DDE executes; Packhound pokes its commands.
sub on_execute { return NOT_PROCESSED }

# The answer to a request with its NUL, or undef for a topic nobody answers.
sub on_request {
    my ($bridge, $topic, $item) = @_;
    my $client = $bridge->{client};
    $topic = uc $topic;
    my $answer;
    if ($topic eq 'CONNECTED') {
        $answer = $client->{connected}->() ? 'connected' : 'not connected';
    } elsif ($topic eq 'CHANNELS') {
        $answer = to_latin1(join ' ', $client->{channels}->());
    } elsif ($topic eq 'USERS') {
        $answer = to_latin1(join ' ', $client->{users}->(decode_client_text($item)));
    } elsif ($topic eq 'VERSION') {
        # Anything that reads as mIRC above 4.72 gets the script with the nag aliases.
        $answer = "mIRC v6.03 compatible: irssi " . $client->{version} . ", Packhound bridge " . BRIDGE_VERSION;
    } elsif ($topic eq 'INIFILE') {
        my $folder = $client->{config_dir}->() . '/' . INI_FOLDER;
        mkdir $folder, 0700 unless -d $folder;
        $client->{log}->("cannot create $folder: $!") unless -d $folder;
        # A path is bytes already: Packhound reads it back as the same bytes.
        $answer = "$folder/" . INI_NAME;
    } else {
        return undef;
    }
    return $answer . "\0";
}

sub run_command {
    my ($bridge, $data) = @_;
    my $client = $bridge->{client};
    my $command = parse_command($data);
    if ($command->{refused}) {
        (my $shown = $data) =~ s/\0.*//s;
        $client->{log}->('refused "' . visible($shown) . "\" from Packhound: $command->{refused}");
        return NOT_PROCESSED;
    }
    my $name = $command->{name};
    if ($name eq 'join') {
        $client->{join}->($_, $command->{key}) for @{ $command->{channels} };
    } elsif ($name eq 'part') {
        $client->{part}->($_, $command->{reason}) for @{ $command->{channels} };
    } elsif ($name eq 'msg') {
        send_message($bridge, $command->{target}, $command->{text});
    } elsif ($name eq 'ctcp') {
        $bridge->{offers}->grant($command->{target})
            if is_pack_request("$command->{command} $command->{argument}");
        $client->{ctcp}->($command->{target}, $command->{command}, $command->{argument});
    } elsif ($name eq 'pknag') {
        act($bridge, $bridge->{nags}->start(@$command{qw(bot pack ttl delay)}));
    } elsif ($name eq 'pkrenag') {
        request_pack($bridge, $command->{bot}, $command->{pack});
    } elsif ($name eq 'stopnag') {
        act($bridge, $bridge->{nags}->stop($command->{bot}));
    } elsif ($name eq 'load' || $name eq 'unload') {
        $bridge->{loaded} = $name eq 'load';
        $client->{log}->($bridge->{loaded}
            ? "Packhound's script is loaded: events go to Packhound"
            : "Packhound's script is unloaded: events no longer go to Packhound");
    } elsif ($name eq 'titlebar') {
        # irssi has no title bar of its own; the text is only shown.
        $client->{log}->($command->{text} ne '' ? 'title: ' . visible($command->{text}) : 'title cleared');
    }
    return ACK;
}

sub send_message {
    my ($bridge, $target, $text) = @_;
    $bridge->{offers}->grant($target) if is_pack_request($text);
    $bridge->{client}{message}->($target, $text);
}

sub request_pack {
    my ($bridge, $bot, $pack) = @_;
    send_message($bridge, $bot, "xdcc send $pack");
}

sub act {
    my ($bridge, @actions) = @_;
    for my $action (@actions) {
        my ($what, @args) = @$action;
        if ($what eq 'request') {
            request_pack($bridge, @args);
        } elsif ($what eq 'later') {
            my ($seconds, $bot, $pack) = @args;
            my $key = irc_lower($bot);
            my $handle;
            # irssi's timers take a signed 32-bit count of milliseconds.
            my $ms = $seconds * 1000 < 2**31 - 1 ? $seconds * 1000 : 2**31 - 1;
            $handle = $bridge->{client}{later}->($ms, sub {
                delete $bridge->{timers}{$key}{$handle};
                request_pack($bridge, $bot, $pack);
            });
            $bridge->{timers}{$key}{$handle} = $handle;
        } elsif ($what eq 'poke') {
            $bridge->{events}->post($args[0], $args[1], '');
        }
    }
}

# A message or notice from someone else.
sub on_text {
    my ($bridge, $nick, $text) = @_;
    return if !$bridge->{loaded} || $text =~ /^\x01/;
    my $words = script_words($text);
    $bridge->{events}->post(IRCTEXT => $nick, $words) if $words ne '';
    act($bridge, $bridge->{nags}->heard($nick, $text));
}

sub on_join {
    my ($bridge, $nick, $channel) = @_;
    $bridge->{events}->post(IRCJOIN => $nick, $channel) if $bridge->{loaded} && $channel =~ /^#/;
}

sub on_quit {
    my ($bridge, $nick) = @_;
    $bridge->{events}->post(IRCQUIT => $nick, '') if $bridge->{loaded};
}

sub on_transfer_ended {
    my ($bridge, $nick, $ok) = @_;
    return unless $bridge->{loaded};
    # A get that ended leaves no re-request behind that could start it again.
    my $timers = delete $bridge->{timers}{ irc_lower($nick) } // {};
    $bridge->{client}{cancel}->($_) for values %$timers;
    act($bridge, $bridge->{nags}->ended($nick, $ok));
}

}

# --- irssi ----------------------------------------------------------------------------------------

BEGIN {
    no strict 'refs';
    *{$_} = \&{"Packhound::Bridge::$_"} for qw(
        DEFAULT_SERVICE PACKHOUND_SERVICE OBJECT_PATH BUSY_ERROR ACCESS_DENIED FORMAT_TEXT ACK BUSY
        NOT_PROCESSED POKE_TIMEOUT_MS to_latin1 to_wire_text decode_client_text bus_name irc_lower new_bridge on_connect
        on_poke on_request on_execute on_text on_join on_quit on_transfer_ended interface_file load_interface
        interface_method typed);
}

my $bridge;
my $interface;      # the bus interface, from its file
my $bus;            # the private connection to the session bus
my $owned_name;     # the bus name we own
my %watch_tags;     # "fd:r" / "fd:w" -> irssi input tag
my %bus_timeouts;   # key -> [timeout, irssi tag]
my $next_timeout_key = 0;
my %sender_uid_ok;  # unique bus name -> whether it runs under our uid
my %gets;           # DCC record pointer -> { nick, failed }
my $dispatch_tag;

sub say {
    my ($text) = @_;
    # Nicks, file names and refused lines come from others: none of their "%" is a format code.
    $text =~ s/%/%%/g;
    Irssi::print("%_Packhound:%_ $text", Irssi::MSGLEVEL_CLIENTCRAP());
}

# The server Packhound's commands go to: the active window's if it is connected, else the first
# connected one.
sub irc_server {
    my $active = Irssi::active_server();
    return $active if $active && $active->{connected} && $active->{chat_type} eq 'IRC';
    for my $server (Irssi::servers()) {
        return $server if $server->{connected} && $server->{chat_type} eq 'IRC';
    }
    return undef;
}

# A command for irssi, as the UTF-8 text irssi takes from its input line.
sub irssi_command {
    my ($what, $line) = @_;
    my $server = irc_server();
    unless ($server) {
        say("/$what: not connected to a server");
        return;
    }
    $line = to_latin1($line);
    utf8::upgrade($line);
    utf8::encode($line);
    $server->command($line);
}

sub irssi_client {
    return {
        version    => Irssi::parse_special('$J'),
        connected  => sub { return defined irc_server() },
        channels   => sub {
            my $server = irc_server() or return ();
            return map { decode_client_text($_->{name}) } grep { $_->{joined} } $server->channels();
        },
        users      => sub {
            my ($name) = @_;
            my $server = irc_server() or return ();
            utf8::encode($name) if utf8::is_utf8($name);
            my $channel = $server->channel_find($name) or return ();
            return map { substr(($_->{prefixes} // ''), 0, 1) . decode_client_text($_->{nick}) } $channel->nicks();
        },
        config_dir => sub { return Irssi::get_irssi_dir() },
        message    => sub { irssi_command(msg => "MSG $_[0] $_[1]") },
        ctcp       => sub { irssi_command(ctcp => "CTCP $_[0] $_[1]" . ($_[2] ne '' ? " $_[2]" : '')) },
        join       => sub { irssi_command(join => "JOIN $_[0]" . ($_[1] ne '' ? " $_[1]" : '')) },
        part       => sub { irssi_command(part => "PART $_[0]" . ($_[1] ne '' ? " $_[1]" : '')) },
        later      => sub {
            my ($ms, $code) = @_;
            return Irssi::timeout_add_once($ms < 10 ? 10 : $ms, sub { eval { $code->(); 1 } or say("error: $@") }, undef);
        },
        cancel     => sub { Irssi::timeout_remove($_[0]) },
        # The bridge's own lines hold Latin-1 text; irssi shows characters.
        log        => sub { my ($text) = @_; utf8::upgrade($text); say($text) },
    };
}

# --- The bus on irssi's loop ----------------------------------------------------------------------

sub dispatch_bus {
    return unless $bus;
    eval { $bus->dispatch; $bus->flush; 1 } or say("bus: $@");
    stop_bus("lost the session bus; /script load packhound to try again") unless $bus->is_connected;
}

# Messages can sit read but not dispatched after a blocking call; look again from the loop.
sub dispatch_soon {
    $dispatch_tag //= Irssi::timeout_add_once(10, sub { undef $dispatch_tag; dispatch_bus() }, undef);
}

sub watch_changed {
    my (undef, $watch) = @_;
    my $fd = $watch->get_fileno;
    my $flags = $watch->get_flags;
    for my $kind (['r', &Net::DBus::Binding::Watch::READABLE, Irssi::INPUT_READ()],
                  ['w', &Net::DBus::Binding::Watch::WRITABLE, Irssi::INPUT_WRITE()]) {
        my ($suffix, $flag, $condition) = @$kind;
        next unless $flags & $flag;
        my $key = "$fd:$suffix";
        if (my $tag = delete $watch_tags{$key}) {
            Irssi::input_remove($tag);
        }
        next unless $watch->is_enabled;
        $watch_tags{$key} = Irssi::input_add($fd, $condition, sub {
            $watch->handle($flag);
            dispatch_bus();
        }, undef);
    }
}

sub watch_removed {
    my (undef, $watch) = @_;
    my $fd = $watch->get_fileno;
    for my $suffix (qw(r w)) {
        my $flag = $suffix eq 'r' ? &Net::DBus::Binding::Watch::READABLE : &Net::DBus::Binding::Watch::WRITABLE;
        next unless $watch->get_flags & $flag;
        if (my $tag = delete $watch_tags{"$fd:$suffix"}) {
            Irssi::input_remove($tag);
        }
    }
}

sub timeout_changed {
    my (undef, $timeout) = @_;
    my $key = $timeout->get_data;
    unless (defined $key) {
        $key = ++$next_timeout_key;
        $timeout->set_data($key);
    }
    if (my $old = delete $bus_timeouts{$key}) {
        Irssi::timeout_remove($old->[1]) if defined $old->[1];
    }
    return unless $timeout->is_enabled;
    my $interval = $timeout->get_interval;
    my $tag = Irssi::timeout_add($interval < 10 ? 10 : $interval, sub {
        $timeout->handle;
        dispatch_bus();
    }, undef);
    $bus_timeouts{$key} = [$timeout, $tag];
}

sub timeout_removed {
    my (undef, $timeout) = @_;
    my $key = $timeout->get_data // return;
    if (my $old = delete $bus_timeouts{$key}) {
        Irssi::timeout_remove($old->[1]) if defined $old->[1];
    }
}

sub bus_call {
    my ($destination, $path, $interface, $method, @args) = @_;
    my $call = $bus->make_method_call_message($destination, $path, $interface, $method);
    my $iter = $call->iterator(1);
    for my $arg (@args) {
        my ($type, $value) = @$arg;
        if ($type eq 's') { $iter->append_string($value) }
        elsif ($type eq 'u') { $iter->append_uint32($value) }
        elsif ($type eq 'ay') { append_bytes($iter, $value) }
    }
    return $call;
}

# Whether the caller runs under our own user id; the bus daemon knows.
sub same_user {
    my ($sender) = @_;
    return $sender_uid_ok{$sender} if exists $sender_uid_ok{$sender};
    my $call = bus_call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                        'GetConnectionUnixUser', [s => $sender]);
    my $uid = eval {
        my $reply = $bus->send_with_reply_and_block($call, 2000);
        $reply->get_type == &Net::DBus::Binding::Message::MESSAGE_TYPE_METHOD_RETURN
            ? ($reply->get_args_list)[0] : undef;
    };
    dispatch_soon();
    return 0 unless defined $uid;   # not remembered: the bus may answer next time
    %sender_uid_ok = () if keys %sender_uid_ok > 1024;
    return $sender_uid_ok{$sender} = ($uid == $<) ? 1 : 0;
}

# A bus string as the Latin-1 bytes it stands for.
sub from_bus { return to_latin1(decode_client_text($_[0])) }

sub bytes_of {
    my ($value) = @_;
    return ref $value eq 'ARRAY' ? pack('C*', @$value) : ($value // '');
}

sub append_bytes {
    my ($iter, $bytes) = @_;
    $iter->append_array([unpack 'C*', $bytes], [&Net::DBus::Binding::Message::TYPE_BYTE]);
}

# Each method of the bus interface is served by the bridge's handler named after it; each of these
# answers the values of the method's out arguments.
my %SERVE = (
    connect => sub { (on_connect($bridge, from_bus($_[0])) ? 1 : 0) },
    poke    => sub { on_poke($bridge, from_bus($_[0]), from_bus($_[1]), $_[2], bytes_of($_[3])) },
    request => sub {
        my $answer = on_request($bridge, from_bus($_[0]), from_bus($_[1]), $_[2]);
        return (defined $answer ? 1 : 0, $answer // '');
    },
    execute => sub { on_execute($bridge, from_bus($_[0]), bytes_of($_[1])) },
);

sub append_value {
    my ($iter, $type, $value) = @_;
    if ($type eq 'b') { $iter->append_boolean($value ? 1 : 0) }
    elsif ($type eq 'u') { $iter->append_uint32($value) }
    elsif ($type eq 's') { $iter->append_string($value) }
    elsif ($type eq 'ay') { append_bytes($iter, $value) }
    else { die "no way to answer a value of type $type\n" }
}

# The answer to one call on our object, as a reply message.
sub answer_call {
    my ($message) = @_;
    my $called = $message->get_interface // '';
    my $member = $message->get_member // '';
    my $signature = $message->get_signature // '';
    if (!same_user($message->get_sender)) {
        return $bus->make_error_message($message, ACCESS_DENIED, 'The caller runs under another user id');
    }
    my $reply = $bus->make_method_return_message($message);
    my $iter = $reply->iterator(1);
    if ($called eq 'org.freedesktop.DBus.Introspectable' && $member eq 'Introspect') {
        $iter->append_string($interface->{introspection});
        return $reply;
    }
    my $method = $interface->{methods}{$member};
    if (($called eq $interface->{name} || $called eq '') && $method && $signature eq $method->{in}) {
        my @args = eval { $message->get_args_list };
        my @values = eval { $SERVE{ lc $member }->(@args) };
        if (@values != @{ $method->{out} }) {
            say("error: $@") if $@;
            return $bus->make_error_message($message, 'org.freedesktop.DBus.Error.Failed', "$member failed");
        }
        append_value($iter, $method->{out}[$_], $values[$_]) for 0 .. $#values;
        return $reply;
    }
    return $bus->make_error_message($message, 'org.freedesktop.DBus.Error.UnknownMethod',
                                    "No method $called.$member($signature) here");
}

sub serve_call {
    my (undef, $message) = @_;
    return unless $message->get_type == &Net::DBus::Binding::Message::MESSAGE_TYPE_METHOD_CALL;
    my $reply = answer_call($message);
    $bus->send($reply) unless $message->get_no_reply;
}

# One poke to Packhound's service: Connect on the topic, then Poke, neither of them blocking.
sub poke_packhound {
    my ($topic, $item, $data, $done) = @_;
    return $done->('failed') unless $bus;
    my $name = bus_name(PACKHOUND_SERVICE);
    my $outcome = sub {
        my ($pending) = @_;
        my $reply = eval { $pending->get_reply };
        return 'timeout' unless $reply;
        if ($reply->get_type == &Net::DBus::Binding::Message::MESSAGE_TYPE_ERROR) {
            my $error = $reply->get_error_name;
            return 'busy' if $error eq BUSY_ERROR;
            return 'timeout' if $error eq 'org.freedesktop.DBus.Error.NoReply'
                || $error eq 'org.freedesktop.DBus.Error.Timeout';
            return 'failed';
        }
        return ['ok', $reply->get_args_list];
    };
    my $connect = interface_method($interface, 'connect');
    my $poke = interface_method($interface, 'poke');
    my $first = bus_call($name, OBJECT_PATH, $interface->{name}, $connect->{name}, typed($connect->{in}, $topic));
    $first = $bus->send_with_reply($first, POKE_TIMEOUT_MS);
    $first->set_notify(sub {
        my $result = $outcome->($first);
        undef $first;
        return $done->($result) unless ref $result;
        return $done->('refused') unless $result->[1];
        my $call = bus_call($name, OBJECT_PATH, $interface->{name}, $poke->{name},
                            typed($poke->{in}, $topic, $item, FORMAT_TEXT, $data));
        my $second = $bus->send_with_reply($call, POKE_TIMEOUT_MS);
        $second->set_notify(sub {
            my $answer = $outcome->($second);
            undef $second;
            return $done->($answer) unless ref $answer;
            my $flags = $answer->[1] // 0;
            $done->($flags & ACK ? 'ack' : $flags & BUSY ? 'busy' : 'refused');
        });
        $bus->flush;
    });
    $bus->flush;
}

# The session bus's address, as libdbus would find it.
sub session_bus_address {
    return $ENV{DBUS_SESSION_BUS_ADDRESS} if ($ENV{DBUS_SESSION_BUS_ADDRESS} // '') ne '';
    my $socket = ($ENV{XDG_RUNTIME_DIR} // '') . '/bus';
    return -S $socket ? "unix:path=$socket" : undef;
}

sub start_bus {
    require Net::DBus::Binding::Bus;
    require Net::DBus::Binding::Watch;
    require Net::DBus::Binding::Message;
    my $address = session_bus_address();
    return say('no session bus: DBUS_SESSION_BUS_ADDRESS is not set') unless defined $address;
    # Opened by address, not as "the session bus": libdbus ends a program whose session bus goes
    # away, and that program would be irssi.
    $bus = eval { Net::DBus::Binding::Bus->new(address => $address, private => 1) };
    unless ($bus) {
        say("cannot reach the session bus: $@");
        return;
    }
    $bus->set_watch_callbacks(\&watch_changed, \&watch_removed, \&watch_changed);
    $bus->set_timeout_callbacks(\&timeout_changed, \&timeout_removed, \&timeout_changed);
    $bus->register_object_path(OBJECT_PATH, \&serve_call);
    publish();
}

sub stop_bus {
    my ($why) = @_;
    Irssi::input_remove($_) for values %watch_tags;
    Irssi::timeout_remove($_->[1]) for values %bus_timeouts;
    %watch_tags = ();
    %bus_timeouts = ();
    undef $owned_name;
    if ($bus) {
        eval { $bus->unregister_object_path(OBJECT_PATH); $bus->disconnect };
        undef $bus;
    }
    say($why) if defined $why;
}

sub publish {
    my $service = Irssi::settings_get_str('packhound_service');
    $service = DEFAULT_SERVICE if $service eq '';
    my $name = bus_name(decode_client_text($service));
    return say("\"$service\" cannot be a DDE service name") if $name eq '';
    return if defined $owned_name && $owned_name eq $name;
    release_name();
    # Do not queue for a name someone else owns: Packhound would talk to them, not to us.
    my $call = bus_call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                        'RequestName', [s => $name], [u => 4]);
    my $result = eval {
        my $reply = $bus->send_with_reply_and_block($call, 5000);
        $reply->get_type == &Net::DBus::Binding::Message::MESSAGE_TYPE_METHOD_RETURN
            ? ($reply->get_args_list)[0] : undef;
    };
    dispatch_soon();
    if (defined $result && ($result == 1 || $result == 4)) {
        $owned_name = $name;
        say("serving Packhound as the DDE service \"$service\" ($name)");
    } else {
        say("the DDE service \"$service\" is taken by another program; Packhound will not find irssi");
    }
}

sub release_name {
    return unless defined $owned_name && $bus;
    my $call = bus_call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                        'ReleaseName', [s => $owned_name]);
    eval { $bus->send_with_reply_and_block($call, 2000) };
    undef $owned_name;
}

# --- irssi's events -------------------------------------------------------------------------------

sub own_nick {
    my ($server, $nick) = @_;
    return $server && defined $server->{nick} && irc_lower($server->{nick}) eq irc_lower($nick);
}

sub heard {
    my ($server, $text, $nick, $address) = @_;
    return if !defined $nick || own_nick($server, $nick);
    on_text($bridge, decode_client_text($nick), decode_client_text($text));
}

sub heard_notice {
    my ($server, $text, $nick, $address) = @_;
    # Notices from the server itself come without an address; the script hears only people's.
    return if !defined $address || $address eq '';
    heard(@_);
}

sub dcc_requested {
    my ($dcc) = @_;
    return unless $dcc->{type} eq 'GET';
    my $nick = decode_client_text($dcc->{nick});
    if (!$bridge->{offers}->take($nick)) {
        say("DCC offer of \"$dcc->{arg}\" from $dcc->{nick} left to you: Packhound asked no pack of $dcc->{nick}");
        return;
    }
    $gets{ $dcc->{_irssi} } = { nick => $nick, failed => 0 };
    my $server = $dcc->{server} // irc_server();
    my $target = $server // return;
    # irssi names and places the file as it does for any /dcc get.
    $target->command("DCC GET $dcc->{nick} $dcc->{arg}");
}

sub dcc_failed {
    my ($dcc) = @_;
    $gets{ $dcc->{_irssi} }{failed} = 1 if $gets{ $dcc->{_irssi} };
}

sub dcc_connected {
    my ($dcc) = @_;
    # A get the user started by hand ends in FILEDONE or FILEFAIL too, as in the script.
    $gets{ $dcc->{_irssi} } //= { nick => decode_client_text($dcc->{nick}), failed => 0 } if $dcc->{type} eq 'GET';
}

sub dcc_destroyed {
    my ($dcc) = @_;
    my $get = delete $gets{ $dcc->{_irssi} } or return;
    my $size = $dcc->{size} // 0;
    my $ok = !$get->{failed} && ($dcc->{transfd} // 0) >= $size && ($size > 0 || $dcc->{starttime});
    on_transfer_ended($bridge, $get->{nick}, $ok ? 1 : 0);
}

sub UNLOAD {
    release_name();
    stop_bus();
}

if ($INC{'Irssi.pm'}) {
    Irssi::settings_add_str('packhound', 'packhound_service', DEFAULT_SERVICE);
    $interface = eval { load_interface(interface_file()) } or say("cannot start: $@");
    $bridge = new_bridge(
        client => irssi_client(),
        poke   => \&poke_packhound,
        now    => sub { return Time::HiRes::time() * 1000 },
    );
    start_bus() if $interface;
    Irssi::signal_add('setup changed' => sub { publish() if $bus });
    Irssi::signal_add('message public' => \&heard);
    Irssi::signal_add('message private' => \&heard);
    Irssi::signal_add('message irc notice' => \&heard_notice);
    Irssi::signal_add('message join' => sub {
        my ($server, $channel, $nick) = @_;
        return if own_nick($server, $nick);
        on_join($bridge, decode_client_text($nick), decode_client_text($channel));
    });
    Irssi::signal_add('message quit' => sub {
        my ($server, $nick) = @_;
        return if own_nick($server, $nick);
        on_quit($bridge, decode_client_text($nick));
    });
    Irssi::signal_add('dcc request' => \&dcc_requested);
    Irssi::signal_add('dcc connected' => \&dcc_connected);
    Irssi::signal_add('dcc error file create' => \&dcc_failed);
    Irssi::signal_add('dcc error file open' => \&dcc_failed);
    Irssi::signal_add('dcc error write' => \&dcc_failed);
    # Not "dcc closed": a get whose file cannot be created ends without one.
    Irssi::signal_add('dcc destroyed' => \&dcc_destroyed);
}

1;
