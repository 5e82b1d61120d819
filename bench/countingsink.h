#pragma once

#include "clientlink/clienteventsink.h"

#include <QCoreApplication>

#include <optional>
#include <string>
#include <string_view>

namespace packhound::bench {

/// Takes every poke and only counts it: bare pokes, the floor that what handles them is measured
/// against. Its service is named after the program and its process.
class CountingSink final : public ClientEventSink {
public:
    explicit CountingSink(std::string_view program)
        : service(std::string(program) + '-' + std::to_string(QCoreApplication::applicationPid())) {}

    bool isAccepting() override { return true; }
    void onConnect() override {}
    int onPoke(std::string_view, std::string_view, const char* data, std::size_t) override {
        ++pokes;
        return data != nullptr ? 1 : 0;
    }
    std::optional<std::string> onRequest(std::string_view, std::string_view) override { return std::nullopt; }
    std::string serviceName() override { return service; }

    const std::string service;
    long pokes = 0;
};

} // namespace packhound::bench
