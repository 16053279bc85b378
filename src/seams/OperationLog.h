// The operation log seam: the log box lines and the progress bar of the main window.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "seams/UserText.h"

namespace nimbo {

class OperationLog {
public:
    virtual ~OperationLog() = default;
    virtual void AddLogLine(const UserText& line) = 0;
    // Position 0, then Min 0, then Max = steps.
    virtual void BeginProgress(int steps) = 0;
    virtual void StepProgress() = 0;
    // Position 0; Min and Max stay.
    virtual void ResetProgress() = 0;
};

// Keeps every line and the progress bar's state in memory.
class MemoryOperationLog : public OperationLog {
public:
    void AddLogLine(const UserText& line) override { lines.push_back(line.Bytes()); }
    void BeginProgress(int steps) override {
        position = 0;
        min = 0;
        max = steps;
    }
    void StepProgress() override { ++position; }
    void ResetProgress() override { position = 0; }

    std::vector<std::string> lines;
    int position = 0;
    int min = 0;
    int max = 100;
};

}  // namespace nimbo
