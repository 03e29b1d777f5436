// A draw object that records which hooks reached it and answers as told.
#pragma once

#include "layout/KvStdDrawObject.h"

#include <string>
#include <vector>

// The hooks for input, timer, focus and session only log and answer, so nothing of the base class
// runs in them. OnSize and Draw log first and then call the base class, so a probe is still laid
// out and painted like any other object.
class Probe : public KvStdDrawObject {
public:
    explicit Probe(std::string name, std::vector<std::string>* log = nullptr, bool takes = true)
        : m_name(std::move(name)), m_log(log), m_takes(takes) {}

    bool OnLButtonDown(UINT, int x, int y) override { return Note("down", x, y); }
    bool OnMouseMove(UINT, int x, int y) override { return Note("move", x, y); }
    bool OnChar(UINT, UINT, UINT) override { return Note("char", 0, 0); }
    bool OnCommand(UINT) override { return Note("command", 0, 0); }
    void OnTimer(UINT_PTR) override { Note("timer", 0, 0); }
    void OnEndSession(bool) override { Note("endsession", 0, 0); }
    // Answers from its own flag, so a probe can take input and still refuse the end of the
    // session.
    bool OnQueryEndSession() override {
        Note("query", 0, 0);
        return m_allowEnd;
    }
    void OnSize(UINT type, int cx, int cy) override {
        Note("size", cx, cy);
        KvStdDrawObject::OnSize(type, cx, cy);
    }
    void OnFocusChange(bool) override { Note("focus", 0, 0); }
    void Draw(CDC* pDC, const RECT& clip) override {
        Note("draw", 0, 0);
        KvStdDrawObject::Draw(pDC, clip);
    }

    bool m_allowEnd = true;

private:
    // Writes entries such as "low:down@50,50" and returns the fixed answer, which the void hooks
    // drop. The position is left out when both coordinates are 0, so a click at (0, 0) reads just
    // "low:down".
    bool Note(const char* what, int x, int y) {
        if (m_log) {
            std::string entry = m_name + ":" + what;
            if (x || y)
                entry += "@" + std::to_string(x) + "," + std::to_string(y);
            m_log->push_back(entry);
        }
        return m_takes;
    }

    std::string m_name;
    // Borrowed, and must outlive the probe; with null nothing is recorded.
    std::vector<std::string>* m_log;
    bool m_takes;
};
