// The grid settings object on its own: divisions and sub-divisions as lines and ticks of the grid
// object, swapping the axes, colours and styles, its status codes, and access by name.
#include "axes/KvTrendGrid.h"

#include "plotvia/OleAuto.h"
#include "render/KvControlPainter.h"

#include <gtest/gtest.h>

namespace {

class TrendGrid : public ::testing::Test {
protected:
    // The api pointer comes from grid and is not released on its own. The member grid must stay
    // declared first, since api is initialised from it.
    TrendGrid() : grid(new KvTrendGrid), api(grid->GetTrendGrid()) {}
    ~TrendGrid() override { grid->ExternalRelease(); }

    int VLines() { return grid->GetGridObject().GetVLineCount(); }
    int HLines() { return grid->GetGridObject().GetHLineCount(); }
    int XTicks() { return grid->GetGridObject().GetXTickCount(); }
    int YTicks() { return grid->GetGridObject().GetYTickCount(); }
    LOGPEN VPen() {
        LOGPEN pen{};
        grid->GetGridObject().GetVLinePen(pen);
        return pen;
    }

    KvTrendGrid* grid;
    IKvTrendGrid* api;
};

// Invokes a member by name: a property put with one argument or a method call.
HRESULT InvokeByName(IDispatch* dispatch, const char16_t* name, WORD flags,
                     std::vector<VARIANT> args, VARIANT* result = nullptr) {
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(hr))
        return hr;
    // The arguments arrive in call order, but DISPPARAMS holds them last to first.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // IDispatch requires the new value of a property put to be passed as a named argument with
    // DISPID_PROPERTYPUT.
    if (flags == DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &put;
        params.cNamedArgs = 1;
    }
    return dispatch->Invoke(id, IID_NULL, 0, flags, &params, result, nullptr, nullptr);
}

VARIANT Long(LONG v) {
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_I4;
    out.lVal = v;
    return out;
}

} // namespace

TEST_F(TrendGrid, DivisionsBecomeLinesAndSubDivisionsTicks) {
    // There is one line fewer than divisions, and one tick fewer than sub-divisions over the whole
    // axis: 8 divisions give 7 lines and 8 * 4 - 1 = 31 ticks, 10 give 9 lines and 10 * 5 - 1 = 49
    // ticks.
    ASSERT_EQ(api->SetAllDivisions(8, 10, 4, 5), S_OK);
    EXPECT_EQ(std::make_tuple(VLines(), HLines(), XTicks(), YTicks()),
              std::make_tuple(7, 9, 31, 49));

    api->put_SubDivisionsX(1);
    EXPECT_EQ(XTicks(), 7); // every tick on a grid line
    // Zero is a case of its own: it removes the ticks, where the rule above would give -1.
    api->put_SubDivisionsX(0);
    EXPECT_EQ(XTicks(), 0);
    api->put_SubDivisionsX(4);
    // A sub-division count of 0 in SetAllDivisions leaves the ticks as they were.
    api->SetAllDivisions(8, 10, 0, 5);
    EXPECT_EQ(XTicks(), 31);
    // The stored count does become 0 although the 31 ticks stay, so the property alone does not
    // tell what is drawn.
    LONG sub = -1;
    api->get_SubDivisionsX(&sub);
    EXPECT_EQ(sub, 0);

    // One division leaves no inner line, yet its four sub-divisions still give 1 * 4 - 1 = 3
    // ticks.
    api->put_DivisionsX(1);
    EXPECT_EQ(VLines(), 0);
    api->put_SubDivisionsX(4);
    EXPECT_EQ(XTicks(), 3);
}

TEST_F(TrendGrid, SwapAxesExchangesTheDivisions) {
    api->SetAllDivisions(8, 10, 4, 5);
    // The swap must also rebuild the grid object, so lines and ticks are checked besides the
    // stored counts: X now has 10 divisions of 5, hence 9 lines and 49 ticks.
    grid->SwapAxes();
    LONG x = 0, y = 0, sx = 0, sy = 0;
    api->get_DivisionsX(&x);
    api->get_DivisionsY(&y);
    api->get_SubDivisionsX(&sx);
    api->get_SubDivisionsY(&sy);
    EXPECT_EQ(std::make_tuple(x, y, sx, sy), std::make_tuple(10, 8, 5, 4));
    EXPECT_EQ(std::make_tuple(VLines(), HLines(), XTicks(), YTicks()),
              std::make_tuple(9, 7, 49, 31));
}

TEST_F(TrendGrid, GridColourResetsLineStylesButNotTheOtherWayRound) {
    api->put_LineStyleX(kvDashLine);
    api->put_LineWidthX(3);
    // Setting the colour replaces the pen: the dash style and the width of 3 set above fall back
    // to solid and 0.
    ASSERT_EQ(api->put_GridColor(RGB(0, 0, 200)), S_OK);
    EXPECT_EQ(VPen().lopnStyle, static_cast<UINT>(PS_SOLID));
    EXPECT_EQ(VPen().lopnWidth.x, 0);
    OLE_COLOR color = 0;
    api->get_GridColor(&color);
    // The property reads back the mapped colour, not the value put. MapGridColor receives it with
    // the high byte 2, which marks a palette-relative RGB.
    EXPECT_EQ(color, KvControlPainter::GetShared().MapGridColor(0x02000000 | RGB(0, 0, 200)));
    EXPECT_EQ(VPen().lopnColor, color);

    api->put_LineStyleX(kvDotLine);
    kvLineStyleEnum style = kvSolidLine;
    api->get_LineStyleX(&style);
    EXPECT_EQ(style, kvDotLine);
    EXPECT_EQ(VPen().lopnColor, color); // the style keeps width and colour
}

TEST_F(TrendGrid, StatusCodesAndNothingStoredOnFailure) {
    api->SetAllDivisions(8, 10, 4, 5);
    EXPECT_EQ(api->get_DivisionsX(nullptr), E_POINTER);
    EXPECT_EQ(api->get_GridColor(nullptr), E_POINTER);
    EXPECT_EQ(api->get_LinesXVisible(nullptr), E_POINTER);
    EXPECT_EQ(api->put_DivisionsX(0), E_INVALIDARG);
    EXPECT_EQ(api->put_DivisionsY(-2), E_INVALIDARG);
    EXPECT_EQ(api->SetAllDivisions(0, 10, 4, 5), E_INVALIDARG);
    // Counts beyond one line per logical unit would only exhaust memory; they are refused.
    EXPECT_EQ(api->put_DivisionsX(5001), E_INVALIDARG);
    EXPECT_EQ(api->put_SubDivisionsX(1000000), E_INVALIDARG);
    EXPECT_EQ(api->SetAllDivisions(8, 10, 0x7FFFFFFF, 5), E_INVALIDARG);
    // Read after all the refused counts: the 4 sub-divisions and 8 divisions of the first call,
    // with their 31 ticks and 7 lines, must have survived.
    LONG sub = 0;
    api->get_SubDivisionsX(&sub);
    EXPECT_EQ(sub, 4);
    EXPECT_EQ(XTicks(), 31);
    LONG x = 0;
    api->get_DivisionsX(&x);
    EXPECT_EQ(x, 8);
    EXPECT_EQ(VLines(), 7);

    OLE_COLOR before = 0;
    api->get_GridColor(&before);
    EXPECT_EQ(api->put_GridColor(0x80000000u | 200), E_INVALIDARG); // no such system colour
    OLE_COLOR after = 0;
    api->get_GridColor(&after);
    EXPECT_EQ(after, before);

    // Not attached: the plot background reads as palette-relative white.
    OLE_COLOR back = 0;
    EXPECT_EQ(api->get_BackColor(&back), S_OK);
    EXPECT_EQ(back, 0x02FFFFFFu);
}

TEST_F(TrendGrid, MembersAreReachedByName) {
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(api->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    // Name lookup ignores case; 4 divisions then give 3 lines.
    EXPECT_EQ(InvokeByName(dispatch, u"divisionsx", DISPATCH_PROPERTYPUT, {Long(4)}), S_OK);
    EXPECT_EQ(VLines(), 3);
    EXPECT_EQ(InvokeByName(dispatch, u"SetAllDivisions", DISPATCH_METHOD,
                           {Long(2), Long(5), Long(2), Long(1)}),
              S_OK);
    EXPECT_EQ(std::make_tuple(VLines(), HLines(), XTicks(), YTicks()), std::make_tuple(1, 4, 3, 4));
    // Show without its optional argument shows the grid.
    grid->GetGridObject().SetVisible(false);
    EXPECT_EQ(InvokeByName(dispatch, u"Show", DISPATCH_METHOD, {}), S_OK);
    EXPECT_TRUE(grid->GetGridObject().IsVisible());
    // Part of a member name is not enough: the lookup fails, and InvokeByName returns its status
    // without calling Invoke.
    EXPECT_EQ(InvokeByName(dispatch, u"Divisions", DISPATCH_PROPERTYPUT, {Long(1)}),
              DISP_E_UNKNOWNNAME);
    dispatch->Release();
}
