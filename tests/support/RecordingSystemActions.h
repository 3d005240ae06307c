#pragma once

#include <mutex>
#include <vector>

#include <wx/string.h>

#include "core/ui/SystemActions.h"

namespace quorvel::test {

// Records what the actions asked of the system instead of doing it; every
// call reports `answer`. Any thread.
class RecordingSystemActions final : public SystemActions {
public:
    // One entry per call: "ShutDown", "LogOff", "Suspend", "Open <path>" or
    // "Run" followed by the arguments.
    struct Call {
        wxString what;
        std::vector<wxString> arguments;
    };

    bool ShutDown() override { return Record({"ShutDown", {}}); }
    bool LogOff() override { return Record({"LogOff", {}}); }
    bool Suspend() override { return Record({"Suspend", {}}); }
    bool RunCommand(const std::vector<wxString>& arguments) override { return Record({"Run", arguments}); }
    bool OpenFile(const wxString& path) override { return Record({"Open", {path}}); }

    std::vector<Call> Calls() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

    bool answer = true;

private:
    bool Record(Call call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(std::move(call));
        return answer;
    }

    mutable std::mutex mutex;
    std::vector<Call> calls;
};

}  // namespace quorvel::test
