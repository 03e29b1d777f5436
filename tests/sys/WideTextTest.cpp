#include "platform/sys/WideText.h"

#include <gtest/gtest.h>

TEST(WideTextTest, RoundTripsEveryPlaneAndLoneSurrogates) {
    const std::u16string text = u"a\u00e9\u4e2d\U0001F600z";
    EXPECT_EQ("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z", Utf8FromWide(text));
    EXPECT_EQ(text, WideFromUtf8(Utf8FromWide(text)));
    const std::u16string lone = {u'x', 0xD800, u'y', 0xDC00};
    EXPECT_EQ(lone, WideFromUtf8(Utf8FromWide(lone)));
    // Malformed input: a stray continuation byte, an overlong form and a cut-off sequence.
    EXPECT_EQ(u"\uFFFD\uFFFDa\uFFFD", WideFromUtf8("\x80\xC0\x80"
                                                   "a\xE4\xB8"));
}
