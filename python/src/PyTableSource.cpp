#include "PyTableSource.h"

#include "PyEntry.h"

#include "kvsamples/KvQuality.h"
#include "sources/KvTableHostSource.h"

#include <memory>
#include <stdexcept>

namespace {

std::unique_ptr<PyTableSource> Open(const std::string& url, const std::string& table,
                                    const std::string& tag, const std::string& tagColumn,
                                    const std::string& timeColumn, const std::string& valueColumn,
                                    const std::string& qualityColumn, const std::string& zone,
                                    const std::string& quality, const std::string& uncertain) {
    KvTableSettings settings;
    settings.url = url;
    settings.table = table;
    settings.tagColumn = tagColumn;
    settings.timeColumn = timeColumn;
    settings.valueColumn = valueColumn;
    settings.qualityColumn = qualityColumn;
    settings.zone = zone;
    if (!KvQuality::FromName(quality, settings.quality))
        throw py::value_error("quality_codes: \"" + quality +
                              "\" is none of auto, minus-one, opc-da, opc-ua, words");
    if (uncertain != "keep" && uncertain != "bad")
        throw py::value_error("uncertain: \"" + uncertain + "\" is neither keep nor bad");
    settings.uncertainAsBad = uncertain == "bad";
    return InApartment([&] {
        std::string error;
        KvTableSampleSource* source = KvTableHostSource::Open(settings, tag, error);
        if (source == nullptr)
            throw std::runtime_error(error);
        return std::make_unique<PyTableSource>(source->TableSource());
    });
}

} // namespace

void PyTableSource::Register(py::module_& m) {
    py::class_<PyTableSource, PyDispatch>(m, "TableSource", R"(One tag of a database table.

A Dispatch of IKvTableSampleSource (Tag, Decimals, Unit, Count, RowsFetched, LastError) that a
trend reads: trend.InitFromSamples(source). A trend on a time chart gets only the samples its
pixel columns show, reduced by the database, and asks again after a zoom or a new size; before
it first paints, the source holds the tag reduced to 1024 columns over all of its times.)")
        .def(py::init(&Open), py::arg("url"), py::arg("table"), py::arg("tag"),
             py::arg("tag_column") = "", py::arg("time_column") = "", py::arg("value_column") = "",
             py::arg("quality_column") = "", py::arg("zone") = "",
             py::arg("quality_codes") = "auto", py::arg("uncertain") = "keep",
             R"(Opens tag of table.

url: "sqlite:PATH" or "postgresql://USER[:PASSWORD]@HOST[:PORT]/DATABASE". table: a table or
view ("schema.table" with a schema). tag: a value of the tag column, or in a wide table (no tag
column) the name of the tag's column. The columns default to tag, time, value and quality (in
any letter case). zone: the zone of times stored without one ("" local, "UTC", or a zone
name). quality_codes: "auto" (decided from the tag's codes), "minus-one", "opc-da", "opc-ua" or
"words"; uncertain="bad" leaves uncertain samples undrawn. RuntimeError with the database's
message (never the password) when the table or tag cannot be read.)")
        .def("__repr__", [](const PyTableSource& s) {
            return "<plotvia.TableSource " + s.InterfaceName() + ">";
        });
}
