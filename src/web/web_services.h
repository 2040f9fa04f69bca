#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/clock.h"
#include "platform/http_transport.h"
#include "platform/registry.h"
#include "platform/system_info.h"
#include "platform/url_opener.h"

namespace quenby {

// The page's millisecond clock (performance.now). The page never sleeps:
// a sleep the game loop asks for is kept as the time until the page's next
// frame (takeSleepMs), and the page calls that frame from a timer, so it
// wakes when a tick is due instead of at every animation frame.
class WebClock : public Clock {
public:
    std::uint32_t nowMs() override;
    void sleepMs(std::uint32_t ms) override { sleepMs_ = ms; }
    void requestTimerPeriod(std::uint32_t) override {}

    // The last sleep asked for since the last call; 0 when none was.
    std::uint32_t takeSleepMs() { return std::exchange(sleepMs_, 0); }

private:
    std::uint32_t sleepMs_ = 0;
};

// Where the page puts the bytes of the WebAssembly module it runs (the
// module's "executable"), before the module starts: page.js fetches them
// once, instantiates the module from them and writes them here.
inline constexpr std::string_view kWebModulePath = "/quenby/module.wasm";

// The page's system information: the kernel values of the runtime, and as
// the program's own file the module's bytes at kWebModulePath, so that a
// score report names the build by the module's checksum and length.
class WebSystemInfo : public SystemInfo {
public:
    KernelVersion kernelVersion() override { return linux_.kernelVersion(); }
    std::string machineType() override { return linux_.machineType(); }
    std::filesystem::path executablePath() override;

private:
    LinuxSystemInfo linux_;
};

// The page's one instance.
WebSystemInfo& webSystemInfo();

// Registry keys in the page's local storage: one item per value, named by
// the key's file path and the value name ("zentivo/Quenby_Cruise_(Tarvo_Edition)/time"),
// holding the type and the data (encodeStoredValue): "string:" and the text,
// "dword:" and the decimal number, "binary:" and hexadecimal bytes.
class LocalStorageRegistry : public Registry {
public:
    std::unique_ptr<RegistryKey> createKey(std::string_view path) override;
};

// Web pages open in a new tab of the browser (window.open, no opener),
// which is done at once. There are no programs to run, so runProgram
// always fails. Each outcome is answered once, as the interface asks.
class WebUrlOpener : public UrlOpener {
public:
    Launch openUrl(std::string_view target) override;
    Launch runProgram(std::string_view program, std::string_view argument) override;
    Outcome outcome(Launch launch) override;

private:
    Launch remember(bool succeeded);

    std::map<Launch, bool> outcomes_;
    Launch next_ = 1;
};

// HTTP requests with the page's fetch. With request the caller waits for
// the answer (the module is built with Asyncify, so it looks blocking to
// the game's code while the browser goes on, but nothing of the module runs
// meanwhile); with start the module goes on and asks later. A request the browser refuses (no
// connection, a server that does not allow the page's origin) is a failed
// request, never an answer.
class FetchHttpTransport : public HttpTransport {
public:
    // fetch is part of every browser the page runs in.
    bool available() override { return true; }
    bool request(const HttpRequest& request, HttpResponse& response,
                 TransportError& error) override;
    std::unique_ptr<PendingHttpRequest> start(const HttpRequest& request) override;
    std::optional<std::string> canonicalize(std::string_view url, TransportError& error) override;
};

}  // namespace quenby
