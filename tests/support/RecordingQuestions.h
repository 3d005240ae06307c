#pragma once

#include <deque>
#include <vector>

#include <wx/string.h>

#include "core/ui/UserQuestions.h"

namespace quorvel::test {

// Answers the questions from queues and records each one asked as
// "caption|question" (text entries as "caption|message|initial"). An
// empty queue answers No, box clear, or a cancelled text entry.
class RecordingQuestions final : public UserQuestions {
public:
    Answer AskWithCheckBox(const wxString& question, const wxString& caption) override
    {
        asked.push_back(caption + "|" + question);
        if (answers.empty())
            return Answer();
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    wxString AskText(const wxString& message, const wxString& caption, const wxString& initial) override
    {
        asked.push_back(caption + "|" + message + "|" + initial);
        if (texts.empty())
            return wxString();
        const wxString text = texts.front();
        texts.pop_front();
        return text;
    }

    std::deque<Answer> answers;
    std::deque<wxString> texts;
    std::vector<wxString> asked;
};

}  // namespace quorvel::test
