/*
 * Holds the fixed table of sentences that a bot's line is compared with, each entry tying a
 * pattern to the kind of line it proves and, where the wording alone settles it, to a refusal
 * reason or a wait. The table is a compile-time array, with a small helper that builds the
 * indented detail lines. Callers reach it only as a read-only span, so no matching is done here
 * and no state changes. Position carries meaning: because the first match wins, a narrow text has
 * to stand before a wider one that would accept the same line.
 */
#include "botline/knowntexts.h"

#include <array>

namespace packhound {

namespace {

using K = BotLineKind;
using R = Refusal;

// In seconds, 86400, the unit of KnownText::wait. It serves the daily-limit replies that say
// "tomorrow" and give no number. Tomorrow begins at most 24 hours from now, so a full day is the
// longest time until it starts. Replies that print their minutes use {waitmin} in the pattern
// instead and leave this field empty. Since wait comes after refusal in the struct, entries that
// use this constant put an empty {} before it; without that, the number would land in the
// refusal's place.
constexpr std::uint64_t kADay = 24 * 60 * 60;

// A detail line of XDCC INFO: "Filename", "Gets" and the like, after a space.
constexpr KnownText detail(std::string_view pattern) {
    // The values go by position: kind, pattern, no refusal, no wait, exactCase false, indented
    // true. The last two are both bool, so swapping them, or reordering those members in
    // KnownText, would still compile but turn each detail line into a case-sensitive one without
    // its indent. The leading space is carried by the flag and not written in the pattern:
    // detail("Gets {gets}") stands for a line such as " Gets 12". Without the flag, a chat line
    // starting with "Description" would fit an Info pattern. The pattern is kept as a view, so
    // pass text that lives as long as the table, such as a literal.
    return {K::Info, pattern, {}, {}, false, true};
}

// Where each text comes from:
//   iroffer 1.4    iroffer as Debian ships it (package iroffer 1.4.b03): the texts in its binary
//                  and what it sent on a local network.
//   dinoex         iroffer-dinoex (github dinoex/iroffer-dinoex): src/*.c for English, and its
//                  language files de.txt, fr.txt, it.txt, tr.txt, whose lines replace the English
//                  ones of en.txt by number; sentences that a message builds from several pieces
//                  ("You can only have ... at a time, " and a queue's answer) are joined as the
//                  program joins them.
//   proffer        the irssi script proffer.pl (github pink-mist/proffer).
//   xdcc.pl        the irssi script xdcc.pl (github julescarbon/xdcc.pl).
//   hexchat        the XDCC plugin that HexChat ships (github hexchat/hexchat,
//                  plugins/xdcc/xdcc.c).
//   eggdrop        "XDCC Server for Eggdrops v1.0" by RaPhiuS / PaRaSiTe, an eggdrop Tcl script.
// Replies that end in a queue's answer come before the generic refusals they start like.
constexpr std::array kTexts = {
    // A pack in a list. iroffer 1.4, dinoex (all languages) and proffer print the same line;
    // dinoex may add the date a pack was added, and its limits after the name.
    KnownText{K::Offer, "#{pack} {gets}x [{bytes}] {offer}"},
    KnownText{K::Offer, "[#{pack}] {name} - {*} [{gets} dl]"},                   // hexchat
    KnownText{K::Offer, "[XDCC] [{pack}] {name} ...{*}"},                        // xdcc.pl
    KnownText{K::Offer, "(Pack #{pack}) : {name} ({bytes}) | Gets : ({gets})X"}, // eggdrop, asked
    KnownText{K::Offer, "(Pack #{pack}) : {name} | {bytes} | Gets : ({gets})X"}, // eggdrop, channel

    // The list header with the slots; iroffer 1.4 and proffer say it as dinoex's English does.
    KnownText{K::Status, "** {#} {_} ** {slots} of {slotstotal} {_} open{status}"},
    KnownText{K::Status, "** {#} {_} ** {slots} of {slotstotal} {_} frei{status}"},
    KnownText{K::Status, "** {#} {_} ** {slots} sur {slotstotal} {_} ouverts{status}"},
    KnownText{K::Status, "** {#} {_} ** {slots} di {slotstotal} {_} aperti{status}"},
    KnownText{K::Status, "** {#} {_} ** {slots} üzerinden {slotstotal} {_} açık{status}"},
    // dinoex's answer to a channel's "!list".
    KnownText{K::Status, "(XDCC) Packs:({#}) {*}Sends:({slotsused}/{slotstotal}) "
                         "Queues:({queue}/{queuetotal}) Record:({record}/s){*}"},
    KnownText{K::Status, "(XDCC) Paquets :({#}) {*}Envois :({slotsused}/{slotstotal}) "
                         "Queue :({queue}/{queuetotal}) Record :({record}/s){*}"},
    KnownText{K::Status, "(XDCC) Packs:({#}) {*}Göndermeler:({slotsused}/{slotstotal}) "
                         "Kuyruklar:({queue}/{queuetotal}) Rekor:({record}/s){*}"},
    KnownText{K::Status,
              "|STATUS| Sends : ({slotsused}/{slotstotal}) | Queues : ({queue}/{queuetotal})"}, // eggdrop

    // Sending a pack now.
    KnownText{K::Sending, "** Sending you pack #{pack} (\"{name}\"), which is {bytes}{*}"},
    KnownText{K::Sending, "** Sending you queued pack #{pack} (\"{name}\"), which is {bytes}{*}"},
    KnownText{K::Sending, "** Sende dir jetzt die Datei #{pack} (\"{name}\"), die Größe ist {bytes}{*}"},
    KnownText{
        K::Sending,
        "** Sende dir jetzt die Datei #{pack} aus der Warteschlange (\"{name}\"), die Größe ist {bytes}{*}"},
    KnownText{K::Sending, "** Envoi du paquet #{pack} (« {name} »), sa taille est de {bytes}{*}"},
    KnownText{K::Sending,
              "** Envoi de votre paquet en attente #{pack} (\"{name}\") **, sa taille est de {bytes}{*}"},
    KnownText{K::Sending, "** Ti sto inviando il pack #{pack} (\"{name}\"), che ha grandezza {bytes}{*}"},
    KnownText{K::Sending, "** Ti sto inviando il pack #{pack} per il quale eri in coda (\"{name}\"), "
                          "che ha grandezza {bytes}{*}"},
    KnownText{K::Sending, "** Size #{pack} paketi gönderiliyor (\"{name}\"), boyutu {bytes}{*}"},
    KnownText{K::Sending, "** Size kuyruktaki #{pack} (\"{name}\") paketi gönderiliyor, boyutu {bytes}{*}"},
    KnownText{K::Sending, "** Sending You Your Queued Pack Which Is {bytes}{*}"}, // iroffer 1.4
    // dinoex, a pack sent on a trigger word.
    KnownText{K::Sending, "** Sending You {name} by DCC"},
    KnownText{K::Sending, "** Sende dir {name} per DCC"},
    KnownText{K::Sending, "** Vous envoie {name} par DCC **"},
    KnownText{K::Sending, "** Size {name} DCC Vasıtasıyla Gönderiliyor"},
    KnownText{K::Sending, "Sending you file {name}. Resume supported."},                     // proffer
    KnownText{K::Sending, "Sending offer #{pack} {name}"},                                   // hexchat
    KnownText{K::Sending, "[XDCC] Sending you {name} ...!"},                                 // xdcc.pl
    KnownText{K::Sending, "{*}Now sending you your requested package -|RESUME SUPPORTED|-"}, // eggdrop

    // Waiting in the queue: the answer to a request, then dinoex's reminders.
    KnownText{K::Queued,
              "{*}Added you to the main queue for pack {pack} (\"{name}\") in position {position}.{*}"},
    KnownText{
        K::Queued,
        "{*}Du bist jetzt in der Warteschlange für Datei {pack} (\"{name}\") in Position {position}.{*}"},
    KnownText{K::Queued, "{*}Vous êtes ajouté en file d'attente pour le paquet {pack} (\"{name}\") en "
                         "position {position}.{*}"},
    KnownText{K::Queued,
              "{*}Aggiunto alla coda principale per il pack {pack} (\"{name}\") in posizione {position}.{*}"},
    KnownText{K::Queued,
              "{*}{pack} (\"{name}\") paketi için {position} konumunda ana kuyruğa eklendiniz.{*}"},
    KnownText{K::Queued, "{*}Added you to the main queue in position {position}.{*}"}, // iroffer 1.4
    KnownText{K::Queued, "Added you to the main queue for pack #{pack} in position {position}."}, // proffer
    KnownText{K::Queued, "Queued {#}h{#}m for \"{name}\", in position {position} of {of}.{*}"},
    KnownText{K::Queued,
              "In der Warteschlange seit {#}h{#}m für \"{name}\", in Position {position} von {of}.{*}"},
    KnownText{K::Queued,
              "En attente depuis {#} h {#} min pour « {name} », en position {position} sur {of}.{*}"},
    KnownText{K::Queued, "In coda {#}h{#}m per \"{name}\", in posizione {position} di {of}.{*}"},
    KnownText{K::Queued,
              "{#}s{#}d'dan beri \"{name}\" için kuyrukta, konum {position} toplam {of} üzerinden.{*}"},
    KnownText{K::Queued, "[XDCC] You are #{position} in queue. Requested [{pack}] {name}"}, // xdcc.pl
    KnownText{K::Queued, "{*}Your demand has been placed on queue {position}/{of}"},        // eggdrop

    // Already asked for: dinoex's queue answers, then the plain replies.
    KnownText{K::Refused, "{*}Denied, You already have that item queued.", R::Duplicate},
    KnownText{K::Refused, "{*}abgewiesen, Du hast diese Datei bereits in der Warteschlange.", R::Duplicate},
    KnownText{K::Refused, "{*}Interdit, vous avez déjà ce fichier en attente.{*}", R::Duplicate},
    KnownText{K::Refused, "{*}Negato. Sei già in coda per questo pack.", R::Duplicate},
    KnownText{K::Refused, "{*}Reddedildi, bu unsur için zaten kuyruktasınız.", R::Duplicate},
    KnownText{K::Refused, "** You already requested that pack", R::Duplicate},
    KnownText{K::Refused, "** Du hast diese Datei bereits angefordert", R::Duplicate},
    KnownText{K::Refused, "** Vous demandez déjà ce paquet **", R::Duplicate},
    KnownText{K::Refused, "** Hai già richiesto questo pack!", R::Duplicate},
    KnownText{K::Refused, "** Zaten bu paketi talep etmiştiniz", R::Duplicate},
    KnownText{K::Refused, "You already queued pack #{#}.", R::Duplicate}, // proffer

    // Refused for now: no slot or queue place is free, or the bot takes no new transfers.
    KnownText{K::Retry, "** All Slots Full, {*}"},
    KnownText{K::Retry, "** Es laufen bereits genug Übertragungen, {*}"},
    KnownText{K::Retry, "** Tous les créneaux d'envoi sont occupés, {*}"},
    KnownText{K::Retry, "** Tutti gli slots sono occupati, {*}"},
    KnownText{K::Retry, "** Tüm Oluklar Dolu, {*}"},
    KnownText{K::Retry, "** You can only have {#} {_} at a time, {*}"},
    KnownText{K::Retry, "** Du hast max. {#} {_} auf einmal, {*}"},
    KnownText{K::Retry, "** Vous ne pouvez avoir que {#} {_} en même temps, {*}"},
    KnownText{K::Retry, "** Rifiutato. Puoi avere soltanto {#} {_} alla volta, {*}"},
    KnownText{K::Retry, "** Aynı anda sadece {#} {_} unsurunuz olabilir, {*}"},
    KnownText{K::Retry,
              "** The Owner Has Requested That No New Connections Are Made In The Next {waitmin} Minute{*}"},
    KnownText{K::Retry, "** Keine neuen Verbindungen in den nächsten {waitmin} Minuten{*}"},
    KnownText{K::Retry,
              "** Le propriétaire a demandé de refuser toute nouvelle connexion pendant les {waitmin} "
              "prochaines minutes{*}"},
    KnownText{K::Retry,
              "** L'amministratore ha richiesto che nessun file venga inviato per i prossimi {waitmin} "
              "Minuti{*}"},
    KnownText{K::Retry,
              "** Sahibi, Gelecek {waitmin} Dakika{*}Boyunca Yeni Bağlantı Kurulmamasını Talep Etti"},
    KnownText{
        K::Retry, "** Sorry, This Pack is over download limit for today.  Try again tomorrow.", {}, kADay},
    KnownText{K::Retry,
              "** Leider hat diese Datei das max. Übertragungsvolumen erreicht. Versuche es morgen nochmal.",
              {},
              kADay},
    KnownText{K::Retry,
              "** Désolé, ce paquet a été au-delà de sa limite journalière. Réessayez demain. **",
              {},
              kADay},
    KnownText{
        K::Retry,
        "** Mi spiace, questo pack ha superato il limite di downloads disponibili per oggi. Riprova domani "
        "o su un altro bot.",
        {},
        kADay},
    KnownText{K::Retry,
              "** Özür dilerim, bu paket bugün için aktarım sınırının üzerinde. Yarın tekrar deneyin.",
              {},
              kADay},
    KnownText{K::Retry,
              "** Sorry, I have exceeded my transfer limit for today.  Try again tomorrow.",
              {},
              kADay}, // iroffer 1.4
    KnownText{K::Retry, "** Sorry, I have exceeded my {_} transfer limit of {#}MB.  Try again after {*}"},
    KnownText{K::Retry,
              "** Leider wurde das {_} Übertragunsgvolumen von {#}MB erreicht.  Versuche es nach {*}"},
    KnownText{K::Retry,
              "** Désolé, j'ai dépassé ma {_} limite de transfert de {#}Mio. Essayez plus tard {*}"},
    KnownText{K::Retry,
              "** Mi spiace ma ho superato il mio limite di trasferimento {_} di {#}MB.  Riprova ancora {*}"},
    KnownText{K::Retry,
              "** Özür dilerim, {_} aktarma sınırım olan şu değeri aştım: {#}MB.  {*} sonra tekrar deneyin."},
    KnownText{K::Retry, "All slots full. Try again later."},         // hexchat
    KnownText{K::Retry, "No more queues available for you."},        // proffer
    KnownText{K::Retry, "[XDCC] The XDCC queue is currently full."}, // xdcc.pl
    KnownText{K::Retry,
              "{*}Sorry maximum number of queues reached ! Retry when queue is not full thx =)"}, // eggdrop
    KnownText{K::Retry, "{*}Sorry but you can only get {#} package(s) at a time !!"},             // eggdrop

    // Refused for good.
    KnownText{K::Refused, "** Invalid Pack Number, Try Again", R::NoSuchPack},
    KnownText{K::Refused, "** Die Nummer der Datei ist ungültig", R::NoSuchPack},
    KnownText{K::Refused, "** Numéro de paquet invalide, essayez encore **", R::NoSuchPack},
    KnownText{K::Refused, "** Numero pack errato, riprova", R::NoSuchPack},
    KnownText{K::Refused, "** Geçersiz Paket Numarası, Tekrar Deneyin", R::NoSuchPack},
    KnownText{K::Refused, "Invalid pack number. Try again.", R::NoSuchPack}, // proffer
    KnownText{K::Refused, "No such file number #{#}!", R::NoSuchPack},       // hexchat
    KnownText{K::Refused,
              "{*}Sorry but the specified package doesn't exist ! Please retry with a valid package number",
              R::NoSuchPack}, // eggdrop
    KnownText{K::Refused, "** XDCC SEND denied, this pack is locked", R::Locked},
    KnownText{K::Refused, "** XDCC SEND gesperrt, du brauchst dazu ein Passwort", R::Locked},
    KnownText{K::Refused, "** XDCC SEND refusé, ce paquet est protégé **", R::Locked},
    KnownText{K::Refused, "** XDCC SEND negato, questo pack è protetto da password", R::Locked},
    KnownText{K::Refused, "** XDCC SEND reddedildi, bu paket kilitli", R::Locked},
    KnownText{K::Refused, "** XDCC {_} denied, you must have {_} on a known channel to request a pack",
              R::VoiceRequired},
    KnownText{K::Refused, "** XDCC {_} verboten, du brauchst {*}-Status im Channel um eine Datei bekommen",
              R::VoiceRequired},
    KnownText{K::Refused,
              "** XDCC {_} interdit, vous devez avoir {_} sur un salon connu pour demander un paquet",
              R::VoiceRequired},
    KnownText{K::Refused, "** XDCC {_} negato, per richiedere un pack, devi avere almeno privilegi {_}",
              R::VoiceRequired},
    KnownText{
        K::Refused,
        "** XDCC {_} reddedildi, bir paket talep etmek için {_} unsurunun bilinen bir kanalda olması gerekir",
        R::VoiceRequired},
    // iroffer 1.4 ends its XDCC INFO refusal in "to request pack info".
    KnownText{K::Refused, "** XDCC {_} denied, you must be on a known channel to request {*}",
              R::ChannelRequired},
    KnownText{K::Refused, "** XDCC {_} denied, you must be on the correct channel to request this pack",
              R::ChannelRequired},
    KnownText{K::Refused, "** XDCC {_} verboten, du musst im Channel sein um eine Datei bekommen",
              R::ChannelRequired},
    KnownText{K::Refused, "** XDCC {_} interdit, vous devez être sur un salon connu pour demander un paquet",
              R::ChannelRequired},
    KnownText{K::Refused, "** XDCC {_} interdit, vous devez être sur le bon salon pour accéder à ce paquet",
              R::ChannelRequired},
    KnownText{K::Refused,
              "** XDCC {_} negato, per richiedere questo pack, devi essere un un chan in cui ci sia anche io",
              R::ChannelRequired},
    KnownText{K::Refused,
              "** XDCC {_} negato. Per richiedere questo pack, devi essere su un chan in cui sono presente "
              "anche io",
              R::ChannelRequired},
    KnownText{K::Refused,
              "** XDCC {_} reddedildi, bir paket talep etmek için bilinen bir kanalda olmanız gerekir",
              R::ChannelRequired},
    KnownText{K::Refused, "** XDCC {_} reddedildi, bu paketi talep etmek için doğru kanalda olmalısınız",
              R::ChannelRequired},
    KnownText{K::Refused, "** XDCC {_} denied, I don't send transfers to {*}", R::Banned},
    KnownText{K::Refused, "** XDCC {_} verboten, dein Rechner {*} ist nicht erlaubt", R::Banned},
    KnownText{K::Refused, "** XDCC {_} interdit, je n'envoie rien à '{*}", R::Banned},
    KnownText{K::Refused, "** XDCC {_} Negato, non effettuo trasferimenti a {*} al momento", R::Banned},
    KnownText{K::Refused, "** XDCC {_} reddedildi, {*} unsuruna aktarma göndermiyorum", R::Banned},
    KnownText{K::Refused, "** XDCC {_} denied, owner of this bot is not online", R::Other},
    KnownText{K::Refused, "** XDCC {_} abgewiesen, der Meister ist gerade weg", R::Other},
    KnownText{K::Refused, "** XDCC {_} interdit, le propriétaire de ce robot n'est pas en ligne", R::Other},
    KnownText{K::Refused, "** XDCC {_} Negato, l'admin di questo bot non è online", R::Other},
    KnownText{K::Refused, "** XDCC {_} reddedildi, bu robotun sahibi çevrimiçi değil", R::Other},
    KnownText{K::Refused, "** XDCC INFO denied, disabled by configuration", R::Other},
    KnownText{K::Refused, "** XDCC INFO interdit, désactivé dans la configuration **", R::Other},
    KnownText{K::Refused, "** XDCC INFO negato, disabilitato nella configurazione", R::Other},
    KnownText{K::Refused, "** XDCC INFO reddedildi, yapılandırmayla devre dışı bırakılmış", R::Other},

    // No list now; proffer says it as iroffer does, in capitals.
    KnownText{K::ListRefused, "** XDCC LIST Denied.{*}"},
    KnownText{K::ListRefused, "XDCC LIST Denied.{*}"},
    KnownText{K::ListRefused, "** XDCC LIST abgewiesen.{*}"},
    KnownText{K::ListRefused, "** XDCC LIST refusé.{*}"},
    KnownText{K::ListRefused, "** XDCC LIST negata.{*}"},
    KnownText{K::ListRefused, "** XDCC LIST Reddedildi.{*}"},

    // A transfer ended by the bot.
    KnownText{K::Closed, "** Closing Connection: {reason}"},
    KnownText{K::Closed, "** Fermeture connexion : {reason}"},
    KnownText{K::Closed, "** Chiusura Connessione: {reason}"},
    KnownText{K::Closed, "** Bağlantı Kesiliyor: {reason}"},
    KnownText{K::Closed, "** Shutting Down. Closing Connection. (Resume Supported)"},   // iroffer 1.4
    KnownText{K::Closed, "[XDCC] The DCC transfer has been cancelled for inactivity."}, // xdcc.pl
    KnownText{K::Closed, "{*}Your request for Pack #{#} : {*} was timed out !!"},       // eggdrop
    KnownText{K::Closed, "{*}An error occured when sending to you Pack #{#} : {*}"},    // eggdrop

    // A finished transfer: the size sent in kB, and the file's MD5 when the bot knows it.
    KnownText{K::Completed, "** Transfer Completed ({kb} kB,{*}, md5sum: {md5})"},
    KnownText{K::Completed, "** Transfer Completed ({kb} kB,{*})"},
    KnownText{K::Completed, "** Übertragung vollständig ({kb} kB,{*}, md5sum: {md5})"},
    KnownText{K::Completed, "** Übertragung vollständig ({kb} kB,{*})"},
    KnownText{K::Completed, "** Transfert terminé ({kb} Kio,{*}, md5sum : {md5})"},
    KnownText{K::Completed, "** Transfert terminé ({kb} Kio,{*})"},
    KnownText{K::Completed, "** Trasferimento Completato ({kb} kB,{*}, md5sum: {md5})"},
    KnownText{K::Completed, "** Trasferimento Completato ({kb} kB,{*})"},
    KnownText{K::Completed, "** Aktarma Tamamlandı ({kb} kB,{*}, md5sum: {md5})"},
    KnownText{K::Completed, "** Aktarma Tamamlandı ({kb} kB,{*})"},
    KnownText{K::Completed, "{*}Successfully sent Pack #{#} : {*}"}, // eggdrop

    // Out of the queue.
    KnownText{K::Removed, "** Removed From Queue: {*}"},
    KnownText{K::Removed, "** Du wurdest aus der Warteschlange entfernt: {*}"},
    KnownText{K::Removed, "** Retiré de la file d'attente : {*}"},
    KnownText{K::Removed, "** Rimosso dalla coda: {*}"},
    KnownText{K::Removed, "** Kuyruktan Kaldırıldı: {*}"},
    KnownText{K::Removed, "** Kuyruktan kaldırıldı: {*}"},
    KnownText{K::Removed, "Removed you from the queue for \"{name}\", you waited {*}"},
    KnownText{K::Removed, "Du wurdest aus der Warteschlange für \"{name}\" entfernt, du hast {*}"},
    KnownText{K::Removed, "Vous êtes retiré de la file d'attente « {name} », vous avez attendu {*}"},
    KnownText{K::Removed, "Ti ho rimosso dalla coda per \"{name}\", hai atteso in totale {*}"},
    KnownText{K::Removed, "\"{name}\" kuyruğundan kaldırıldınız, {*}"},
    KnownText{K::Removed, "Removed you from {#} queues."},                          // proffer
    KnownText{K::Removed, "A pack you were waiting for was deleted: {#}."},         // proffer
    KnownText{K::Removed, "[XDCC] Your request has been removed."},                 // xdcc.pl
    KnownText{K::Removed, "[XDCC] The file you requested [{#}] has been removed."}, // xdcc.pl

    // An offer waits for the user's client.
    KnownText{K::Pending, "** You have a DCC pending, Set your client to receive the transfer. {*}"
                          "({waitsec} seconds remaining until timeout)"},
    KnownText{K::Pending, "** Du hast eine Übertragung schwebend, Du mußt den Download jetzt annehmen. {*}"
                          "({waitsec} Sekunden bis zum Abbruch)"},
    KnownText{K::Pending,
              "** Vous avez un transfert DCC en attente, configurer votre client pour recevoir le "
              "transfert. **{*}({waitsec} secondes restantes avant l'annulation)"},
    KnownText{K::Pending, "** Hai un trasferimento DCC in attesa, setta il tuo client per ricevere il "
                          "trasferimento. {*}({waitsec} secondi rimanenti prima del timeout)"},
    KnownText{K::Pending, "** Beklemede bir DCC'niz var, istemcinizi aktarmayı alacak şekilde ayarlayın. {*}"
                          "(zaman aşımından evvel {waitsec} saniye kaldı)"},

    // Ignored for a while.
    KnownText{K::Ignored, "Punish-ignore activated for {_} ({*}) {waitmin} minutes"},
    KnownText{K::Ignored, "Zur Strafe wirst du {_} ({*}) für {waitmin} Minuten ignoriert."},
    KnownText{K::Ignored, "Ignore pour {_} ({*}) {waitmin} minutes"},
    KnownText{K::Ignored, "Punish-ignore attivato per {_} ({*}) {waitmin} minuti"},
    KnownText{K::Ignored, "Ceza-dikkate almama şunun için etkinleştirildi: {_} ({*}) {waitmin} dakika"},
    KnownText{K::Ignored, "Auto-ignore activated for {_} ({*}) lasting {duration}{*}"},
    KnownText{K::Ignored, "Ignoration de {_} ({*}) pendant {duration}{*}"},
    KnownText{K::Ignored, "Auto-ignore attivato per {_} ({*}) per i prossimi {duration}{*}"},
    KnownText{K::Ignored, "{_} ({*}) için otomatik dikkate almama etkinleştirildi, {duration} boyunca{*}"},

    // XDCC INFO, as iroffer 1.4, dinoex and proffer answer it.
    KnownText{K::Info, "Pack Info for Pack #{pack}:"},
    KnownText{K::Info, "Paket Info für Paket #{pack}:"},
    KnownText{K::Info, "Information du paquet #{pack} :"},
    KnownText{K::Info, "Informazioni per il Pack #{pack}:"},
    KnownText{K::Info, "Paket #{pack} için Paket Bilgisi:"},
    detail("Filename {name}"),
    detail("Nom du fichier : {name}"),
    detail("NomeFile {name}"),
    detail("Dosya ismi {name}"),
    detail("Filesize {exactbytes} [{*}]"),
    detail("Taille : {exactbytes} [{*}]"),
    detail("GrandezzaFile {exactbytes} [{*}]"),
    detail("Dosya boyutu {exactbytes} [{*}]"),
    detail("Description {*}"),
    detail("Description : {*}"),
    detail("Descrizione {*}"),
    detail("Açıklama {*}"),
    detail("Sendname {*}"),
    detail("Nom envoyé : {*}"),
    detail("NomeInvio {*}"),
    detail("Gönderi ismi {*}"),
    detail("Last Modified {*}"),
    detail("Dernière modification : {*}"),
    detail("Ultima Modifica {*}"),
    detail("Son değiştirilme {*}"),
    detail("Gets {gets}"),
    detail("Envois : {gets}"),
    detail("Presi {gets}"),
    detail("Göndermeler {gets}"),
    detail("md5sum {md5}"),
    detail("md5sum : {md5}"),
    detail("crc32 {crc32}"),
    detail("CRC32 : {crc32}"),

    // Search hits: dinoex's XDCC SEARCH, and its answer to a channel's "@find" with one hit.
    KnownText{K::Found, "- Pack #{pack} matches, \"{name}\""},
    KnownText{K::Found, "- Paket #{pack} gefunden, \"{name}\""},
    KnownText{K::Found, "- Paquet #{pack} correspond, « {name} »"},
    KnownText{K::Found, "- #{pack} paketi eşleşiyor, \"{name}\""},
    KnownText{K::Found, "XDCC SERVER - {*} - /MSG {bot} XDCC SEND x - {_} #{pack}:{name},{bytes}"},

    // A new pack announced: proffer's "[added] file - /msg bot xdcc send #5", then dinoex's
    // "added [1.2G] file /MSG bot XDCC SEND 5", each with its first words in bold and its command
    // in the program's own letters, which tells it from someone telling others how to ask.
    KnownText{K::Added, "{lead} {announce} - /msg {bot} xdcc send #{pack}", {}, {}, true},
    KnownText{K::Added, "{lead} {announce} /MSG {bot} XDCC SEND {pack}", {}, {}, true},
};

} // namespace

// Keep the order when adding entries. "** Transfer Completed (700 kB, 1 min, md5sum: ...)" fits
// both English completion patterns; the one with {md5} comes first, or {*} in the other would
// swallow the checksum. Likewise "** You can only have 1 transfer at a time, Denied, You already
// have that item queued." fits a Duplicate refusal and a later Retry; tried the other way round, a
// request already queued would look like one worth repeating. A new text therefore goes above
// every entry that also matches its lines, even one of another kind.
std::span<const KnownText> knownTexts() {
    // The array converts to a span without copying an entry. It has static storage and its
    // patterns view string literals, so the span and the views in it stay valid for the whole run,
    // and callers may keep them without owning anything. The table is constant, so several threads
    // can read it at once without a lock. Its length is deduced from the entries, and the span
    // takes it from there, so adding or removing a text needs no count changed; each element must
    // be a KnownText for that deduction to work, which is why the helper returns one as well.
    return kTexts;
}

} // namespace packhound
