#pragma once

#include <QString>

namespace packhound {

/// A client conversation: a service's bus name and the topic that its owner accepted.
struct DdeConversation {
    QString busName;
    QString topic;
};

} // namespace packhound
