#pragma once

#include <QByteArray>
#include <QObject>

namespace packhound::bench {

/// A plain QtDBus object with one method shaped like a poke: the floor for the link's round trips.
class PingObject final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.packhound.test.Ping")
public:
    int calls = 0;

public Q_SLOTS:
    uint Ping(const QByteArray& data) {
        ++calls;
        return data.isEmpty() ? 0 : 0x8000;
    }
};

} // namespace packhound::bench
