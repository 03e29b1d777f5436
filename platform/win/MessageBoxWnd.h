// A message box as a real window: the caption, the text and a row of buttons chosen by the box
// type, centred on the screen above every other window. Run() shows it and runs its own message
// loop until a button is pressed (click, Enter for the first button, Escape for Cancel), while
// paints and timers of other windows go on; input meant for other windows is dropped meanwhile.
#pragma once

#include "platform/win/CWnd.h"
#include "platform/win/Platform.h"

#include <vector>

class MessageBoxWnd : public CWnd {
public:
    explicit MessageBoxWnd(const MessageBoxRecord& box);
    // The answer: IDOK, IDCANCEL, IDYES, ... When the loop ends without one (the application is
    // quitting, or a headless script ran out), the answer is Cancel where the box has it, else the
    // first button's.
    int Run();

    struct Button {
        int id;
        const char16_t* label;
        CRect rect;
    };

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

private:
    void Layout();
    int FallbackAnswer() const;
    bool TakesMessage(const MSG& msg) const;

    MessageBoxRecord m_box;
    std::vector<Button> m_buttons;
    CRect m_textRect;
    CSize m_size;
    int m_answer = 0;
};
