/*
 * Keeps the module's built-in texts in a constant table with one row for each language and hands
 * both texts of every row to AddModuleString. The work happens in KvAddModuleStrings, which
 * KvPlotviaApp::InitInstance calls before it searches for a resource module.
 */
#include "module/KvModuleStrings.h"

#include "platform/win/WinModule.h"

namespace {

struct LanguageEntry {
    // A Windows language identifier, sublanguage included: 0x0409 and 0x0809 share the primary
    // language 9 and still have separate rows.
    LANGID language;
    const char16_t* displayName;
    const char16_t* areaTooSmall;
};

const LanguageEntry kEntries[] = {
    {0x0409, u"Plotvia Chart Control", u"Can't zoom in.\nArea is too small."},
    {0x0809, u"Plotvia Chart Control", u"Can't zoom in.\nArea is too small."},
    {0x0407, u"Plotvia-Diagrammsteuerelement",
     u"Vergrößern nicht möglich.\nDer Bereich ist zu klein."},
    {0x040C, u"Contrôle de graphique Plotvia", u"Impossible d'agrandir.\nLa zone est trop petite."},
    {0x0410, u"Controllo grafico Plotvia", u"Impossibile ingrandire.\nL'area è troppo piccola."},
    {0x0411, u"Plotvia グラフ コントロール", u"拡大できません。\n領域が小さすぎます。"},
    {0x0412, u"Plotvia 차트 컨트롤", u"확대할 수 없습니다.\n영역이 너무 작습니다."},
    {0x0416, u"Controle de gráfico Plotvia", u"Não é possível ampliar.\nA área é muito pequena."},
    {0x0419, u"Элемент управления диаграммой Plotvia",
     u"Невозможно увеличить.\nОбласть слишком мала."},
    {0x0804, u"Plotvia 图表控件", u"无法放大。\n区域太小。"},
    {0x0C0A, u"Control de gráfico Plotvia", u"No se puede ampliar.\nEl área es demasiado pequeña."},
};

} // namespace

void KvAddModuleStrings(HINSTANCE instance) {
    for (const LanguageEntry& e : kEntries) {
        // A new row must fill both columns, since a text left out of the table would arrive here
        // as a null pointer.
        AddModuleString(instance, e.language, IDS_KVPLOTVIA, e.displayName);
        AddModuleString(instance, e.language, IDS_ZOOM_AREA_TOO_SMALL, e.areaTooSmall);
    }
}
