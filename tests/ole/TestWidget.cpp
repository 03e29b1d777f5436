/*
 * Describes ITestWidget to the dispatch code as one constant table, each row joining a dispatch id
 * and a member name to a method of the interface. A DispGet and a DispPut under one id form a
 * read-write property, while Count, Child and Stamp have a DispGet alone. The names in braces are
 * the caller's arguments; a trailing result pointer, such as the one of Sum, is not listed.
 */
#include "TestWidget.h"

#include "platform/ole/DispTable.h"

// Flag states VT_BOOL because VARIANT_BOOL is a plain 16-bit integer, which the method's signature
// cannot tell from a SHORT.
const CDispInterface
    testWidgetTable(IID_ITestWidget, u"ITestWidget",
                    {
                        DispGet(DISPID_VALUE, u"Default", &ITestWidget::get_Value).Hidden(),
                        DispGet(1, u"Value", &ITestWidget::get_Value),
                        DispPut(1, u"Value", &ITestWidget::put_Value),
                        DispGet(2, u"Flag", &ITestWidget::get_Flag).Type(VT_BOOL),
                        DispPut(2, u"Flag", &ITestWidget::put_Flag).Type(VT_BOOL),
                        DispGet(3, u"Name", &ITestWidget::get_Name),
                        DispPut(3, u"Name", &ITestWidget::put_Name),
                        DispGet(4, u"Count", &ITestWidget::get_Count),
                        DispMethod(10, u"Sum", &ITestWidget::Sum, {u"A", u"B", u"C"}),
                        DispMethod(11, u"Concat", &ITestWidget::Concat, {u"Left", u"Right"}),
                        DispMethod(12, u"GetPair", &ITestWidget::GetPair, {u"First", u"Second"}),
                        DispMethod(13, u"Scale", &ITestWidget::Scale, {DispOptional(u"Factor", 2)}),
                        DispMethod(14, u"KindOf", &ITestWidget::KindOf, {DispOptional(u"Value")}),
                        DispMethod(15, u"IsSame", &ITestWidget::IsSame, {u"Other"}),
                        DispGet(16, u"Child", &ITestWidget::get_Child),
                        DispMethod(17, u"Fail", &ITestWidget::Fail),
                        DispMethod(18, u"Throw", &ITestWidget::Throw),
                        DispGet(19, u"Stamp", &ITestWidget::get_Stamp).Hidden(),
                        DispMethod(20, u"SetStamp", &ITestWidget::SetStamp, {u"Stamp"}).Hidden(),
                        DispMethod(21, u"Echo", &ITestWidget::Echo, {u"In", u"Out"}),
                    });
