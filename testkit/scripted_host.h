#pragma once
// A host for tests: answers questions from a script, records every message.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "controls/host.h"

namespace dorvask::testkit {

class ScriptedHost : public Host {
  public:
    // Answers to Yes/No questions, in order; when none are left, `default_answer`.
    std::deque<bool> answers;
    bool default_answer = true;
    // Files the dialog "chooses", in order; when none are left the dialog is cancelled.
    std::deque<std::string> files;
    // Runs inside ProcessEvents, as pending input would.
    std::function<void()> on_process_events;

    std::vector<std::string> messages;   // plain messages
    std::vector<std::string> questions;  // Yes/No questions asked
    std::vector<std::string> errors;     // error boxes ("title: text" for titled ones)
    std::vector<std::pair<std::string, int>> help;
    int busy_depth = 0;
    int process_events_calls = 0;

    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool AskYesNo(const std::string& text) override {
        questions.push_back(text);
        if (answers.empty()) return default_answer;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void ShowErrorBox(const std::string& title, const std::string& text) override {
        errors.push_back(title + ": " + text);
    }
    void SetBusy(bool busy) override { busy_depth += busy ? 1 : -1; }
    void ProcessEvents() override {
        ++process_events_calls;
        if (on_process_events) on_process_events();
    }
    bool RunFileDialog(FileDialog& dialog, bool) override {
        if (files.empty()) return false;
        dialog.FileName = files.front();
        files.pop_front();
        return true;
    }
    void ShowHelp(const std::string& file, int topic) override { help.emplace_back(file, topic); }
};

}  // namespace dorvask::testkit
