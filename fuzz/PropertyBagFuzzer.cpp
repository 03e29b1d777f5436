// Property files: a text that does not load leaves the bag as it was and says which line is
// wrong; a text that loads saves to a text that loads to the same properties.
#include "platform/ole/CPropertyBag.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CPropertyBag bag;
    bag.Write(u"Kept", COleVariant(LONG{7}));
    bag.Write(u"Caption", COleVariant(std::u16string(u"before")));
    const std::string before = bag.SaveToText();
    std::string error;
    if (FAILED(bag.LoadFromText(text, &error))) {
        if (bag.SaveToText() != before || error.rfind("line ", 0) != 0)
            std::abort();
        return 0;
    }
    const std::string saved = bag.SaveToText();
    CPropertyBag again;
    if (FAILED(again.LoadFromText(saved, &error)) || again.SaveToText() != saved ||
        again.GetCount() != bag.GetCount())
        std::abort();
    return 0;
}
