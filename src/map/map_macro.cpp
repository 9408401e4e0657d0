/*
 * Turns the map's display settings into the bytes of a macro file and back. Saving takes a
 * snapshot of the global map state with CurrentMapMacro and lays it out with MacroFileBytes;
 * loading runs ParseMacroFile into a MapMacro and then ApplyMapMacro, which writes that into the
 * globals. The format has no field tags, so the writer, the reader and the size functions must
 * agree on order and width, and a change to one needs the same change in the others. Elements are
 * matched by name on loading, so their order in the file and in the model may differ.
 */
#include "map/map_macro.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "map/binary_fields.h"
#include "map/map_logic.h"
#include "map/map_state.h"
#include "model/app_objects.h"
#include "model/fixed_string.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "resources/string_table.h"

namespace pelmo {

// The cut at the first NUL comes before the trimming, so blanks standing in front of the NUL go
// too. Without a NUL, find gives npos and substr keeps the whole field.
std::string FieldText(const std::string& field) {
    return TrimBlanks(std::string_view(field).substr(0, field.find('\0')));
}

namespace {

constexpr std::size_t kFontField = 40;

// Name width and whether the zoom rectangle and view are Doubles, by version.
std::size_t NameWidth(int32_t version) {
    return version == 0 ? 8 : version == 1 ? 12 : 16;
}

// Bytes before the element records and after them (closing signature included).
std::size_t HeadSize(int32_t version) {
    // Sum for version 3: signature, version and counts 16, zoom 32, quantities 8, limits and
    // colours 152, options 120, choices and statistic modes 16, legend flags 4, extents and aspect
    // 40, together 388. Version 2 lacks the two statistic modes (8 less); older ones also hold
    // eight coordinates as Singles (32 less).
    return version == 3 ? 388 : version == 2 ? 380 : 348;
}
std::size_t TailSize(int32_t version) {
    // Version 3 ends with the font name, a 4-byte font size and the signature; older files have
    // the signature alone.
    return version == 3 ? kFontField + 8 : 4;
}

template <std::size_t N, class T>
void GetArray(FieldReader& r, std::array<T, N>& a) {
    for (T& v : a) v = r.Get<T>();
}

// Reads a zoom corner of versions 0 and 1. NaN becomes 0 here, so it passes the finiteness test at
// the end of ParseMacroFile; an infinite value is still refused there.
double SingleCoordinate(FieldReader& r) {
    const float v = r.Single();
    return std::isnan(v) ? 0 : double(v);
}

}  // namespace

std::string MacroFileBytes(const MapMacro& m) {
    FieldWriter w;
    w.Long(kMapFileSignature);
    // The layout below is that of version 3, so this number is written whatever m.version holds.
    w.Long(3);
    w.Long(int32_t(m.nodes.size()));
    w.Long(int32_t(m.links.size()));
    for (double v : {m.zoomX1, m.zoomY1, m.zoomX2, m.zoomY2}) w.Double(v);
    w.Long(m.nodeQuantity);
    w.Long(m.linkQuantity);
    for (float v : m.nodeLimits) w.Single(v);
    for (int32_t v : m.nodeColors) w.Long(v);
    for (float v : m.linkLimits) w.Single(v);
    for (int32_t v : m.linkColors) w.Long(v);
    for (int32_t v : m.options) w.Long(v);
    for (int32_t v : {m.nodeParamChoice, m.linkParamChoice, m.nodeStatMode, m.linkStatMode}) w.Long(v);
    w.Integer(m.nodeLegendShown);
    w.Integer(m.linkLegendShown);
    for (double v : {m.xmin, m.xmax, m.ymin, m.ymax, m.aspect}) w.Double(v);
    for (const auto* list : {&m.nodes, &m.links})
        for (const MacroElement& e : *list) {
            w.Text(e.name, 16);
            w.Long(e.flags);
        }
    w.Text(m.fontName, kFontField);
    w.Single(m.fontSize);
    w.Long(kMapFileSignature);
    return w.Bytes();
}

MacroRead ParseMacroFile(std::string_view bytes, bool olderAccepted, MapMacro& out, std::string* why) {
    // The refusal with its reason (a text of the string table, %Fields filled in).
    auto refuse = [why](MacroRead read, int32_t id,
                        std::initializer_list<std::pair<const char*, int64_t>> fields = {}) {
        // Each key is replaced at its first occurrence only, and a text without the key stays as
        // it is. With no `why`, only the result is passed on.
        if (why) {
            *why = Str(id);
            for (const auto& [key, value] : fields)
                if (const std::size_t at = why->find(key); at != std::string::npos)
                    why->replace(at, std::string_view(key).size(), std::to_string(value));
        }
        return read;
    };
    // Used for the closing and the opening signature alike. The OlderRelease result leaves `why`
    // untouched, as the caller has its own message for it.
    auto signatureRefusal = [olderAccepted, &refuse](int32_t value) {
        return value == kOlderMapFileSignature && olderAccepted ? MacroRead::OlderRelease
                                                                : refuse(MacroRead::Invalid, 2255);
    };
    const int64_t size = int64_t(bytes.size());
    // Eight bytes hold the two signatures, so reading the last four and the first four stays
    // within the data.
    if (bytes.size() < 8) return refuse(MacroRead::Invalid, 2254, {{"%Size", size}});
    const int32_t last = FieldReader(bytes.substr(bytes.size() - 4)).Long();
    if (last != kMapFileSignature) return signatureRefusal(last);
    FieldReader r(bytes);
    const int32_t first = r.Long();
    if (first != kMapFileSignature) return signatureRefusal(first);
    MapMacro m;
    m.version = r.Long();
    // Must precede the range test, which would refuse 800. From here on such a file has
    // 12-character names and Single coordinates.
    if (m.version == 800) m.version = 1;
    if (m.version < 0 || m.version > 3) return refuse(MacroRead::Invalid, 2256, {{"%Version", m.version}});
    try {
        const int32_t n = r.Long(), l = r.Long();
        // The counts must describe exactly the file at hand before anything is sized by them.
        const std::size_t record = NameWidth(m.version) + 4;
        // Tested before the conversion to size_t, where a negative count would turn into a huge
        // one.
        if (n < 0 || l < 0)
            return refuse(MacroRead::Invalid, 2257, {{"%Nodes", n}, {"%Links", l}, {"%Size", size}});
        // Example: version 3 with 2 nodes and 1 link needs 388 + 20 * 3 + 48 = 496 bytes; a file
        // one byte longer or shorter is refused.
        const std::size_t expected =
            HeadSize(m.version) + record * (std::size_t(n) + std::size_t(l)) + TailSize(m.version);
        if (expected != bytes.size())
            return refuse(MacroRead::Invalid, 2257, {{"%Nodes", n}, {"%Links", l}, {"%Size", size}});
        if (m.version >= 2) {
            m.zoomX1 = r.Double();
            m.zoomY1 = r.Double();
            m.zoomX2 = r.Double();
            m.zoomY2 = r.Double();
        } else {
            m.zoomX1 = SingleCoordinate(r);
            m.zoomY1 = SingleCoordinate(r);
            m.zoomX2 = SingleCoordinate(r);
            m.zoomY2 = SingleCoordinate(r);
        }
        m.nodeQuantity = r.Long();
        m.linkQuantity = r.Long();
        // Link quantity 7 (reverse flow) is what the writer stores while it is shown.
        if (m.nodeQuantity < 0 || m.nodeQuantity > 15 || m.linkQuantity < 0 || m.linkQuantity > 7)
            return refuse(MacroRead::OutOfRange, 2258,
                          {{"%Node", m.nodeQuantity}, {"%Link", m.linkQuantity}});
        GetArray(r, m.nodeLimits);
        GetArray(r, m.nodeColors);
        GetArray(r, m.linkLimits);
        GetArray(r, m.linkColors);
        GetArray(r, m.options);
        m.nodeParamChoice = r.Long();
        m.linkParamChoice = r.Long();
        // For older versions both modes keep their initial 0.
        if (m.version == 3) {
            m.nodeStatMode = r.Long();
            m.linkStatMode = r.Long();
        }
        m.nodeLegendShown = r.Integer();
        m.linkLegendShown = r.Integer();
        if (m.version >= 2) {
            m.xmin = r.Double();
            m.xmax = r.Double();
            m.ymin = r.Double();
            m.ymax = r.Double();
        } else {
            // Unlike the zoom corners, NaN is kept here, and the finiteness test below then
            // refuses the file.
            m.xmin = r.Single();
            m.xmax = r.Single();
            m.ymin = r.Single();
            m.ymax = r.Single();
        }
        // Not part of the finiteness test: ApplyMapMacro replaces an unusable ratio by 1 instead
        // of refusing the file.
        m.aspect = r.Double();
        const std::size_t width = NameWidth(m.version);
        m.nodes.resize(std::size_t(n));
        m.links.resize(std::size_t(l));
        for (auto* list : {&m.nodes, &m.links})
            for (MacroElement& e : *list) {
                e.name = r.Text(width);
                e.flags = r.Long();
            }
        if (m.version == 3) {
            m.fontName = FieldText(r.Text(kFontField));
            m.fontSize = r.Single();
        }
    } catch (const TruncatedFile&) {
        // Reached, for example, by a 12-byte file of signature, version and signature: the closing
        // signature is taken as the node count, and the link count runs past the end.
        return refuse(MacroRead::Invalid, 2259, {{"%Size", size}});
    }
    // Extents and zoom corners without a value would leave the map without a scale.
    for (double v : {m.zoomX1, m.zoomY1, m.zoomX2, m.zoomY2, m.xmin, m.xmax, m.ymin, m.ymax})
        if (!std::isfinite(v)) return refuse(MacroRead::Invalid, 2260);
    // The only assignment to `out`, so every refusal leaves the caller's macro unchanged.
    out = std::move(m);
    return MacroRead::Read;
}

// Entries outside the bounds of a global table are stored as 0, which keeps the number of fields
// fixed. The zoom corners are not filled here and are returned as 0.
MapMacro CurrentMapMacro(int16_t nodeLegendShown, int16_t linkLegendShown) {
    MapMacro m;
    const int32_t nq = NodeMapParameter, lq = LinkMapParameter;
    for (int32_t k = 1; k <= 9; ++k) {
        const std::size_t i = std::size_t(k - 1);
        // Only the limits of the quantity now shown go into the macro; k runs from 1 in the table
        // and from 0 in the array.
        m.nodeLimits[i] = InBounds(NodeClassLimits, k, nq) ? NodeClassLimits(k, nq) : 0;
        m.linkLimits[i] = InBounds(LinkClassLimits, k, lq) ? LinkClassLimits(k, lq) : 0;
    }
    for (int32_t i = 0; i < 10; ++i) {
        m.nodeColors[std::size_t(i)] = NodeLegendColors.InRange(i) ? NodeLegendColors(i) : 0;
        m.linkColors[std::size_t(i)] = LinkLegendColors.InRange(i) ? LinkLegendColors(i) : 0;
    }
    for (int32_t i = 0; i < 30; ++i)
        m.options[std::size_t(i)] = MapOptionFlags.InRange(i) ? MapOptionFlags(i) : 0;
    m.nodeQuantity = nq;
    m.linkQuantity = lq;
    m.nodeParamChoice = NodeParamChoice;
    m.linkParamChoice = LinkParamChoice;
    m.nodeStatMode = NodeStatMode;
    m.linkStatMode = LinkStatMode;
    m.nodeLegendShown = nodeLegendShown;
    m.linkLegendShown = linkLegendShown;
    m.xmin = MapXMin;
    m.xmax = MapXMax;
    m.ymin = MapYMin;
    m.ymax = MapYMax;
    m.aspect = MapAspectRatio;
    for (int32_t i = 1; i <= NodeCount; ++i)
        m.nodes.push_back({NodeNames(i), NodeInfoFlags.InRange(i) ? NodeInfoFlags(i) : 0});
    for (int32_t i = 1; i <= LinkCount; ++i)
        m.links.push_back({LinkNames(i), LinkInfoFlags.InRange(i) ? LinkInfoFlags(i) : 0});
    m.fontName = MapFontName;
    m.fontSize = MapFontSize;
    return m;
}

// The zoom corners and legend flags are not applied here; they stay in the macro for the caller.
void ApplyMapMacro(const MapMacro& m) {
    NodeMapParameter = m.nodeQuantity;
    LinkMapParameter = m.linkQuantity;
    for (int32_t k = 1; k <= 9; ++k) {
        const std::size_t i = std::size_t(k - 1);
        // The column is the macro's own quantity, so the limits of other quantities keep their
        // values.
        if (InBounds(NodeClassLimits, k, m.nodeQuantity))
            NodeClassLimits(k, m.nodeQuantity) = m.nodeLimits[i];
        if (InBounds(LinkClassLimits, k, m.linkQuantity))
            LinkClassLimits(k, m.linkQuantity) = m.linkLimits[i];
    }
    for (int32_t i = 0; i < 10; ++i) {
        if (NodeLegendColors.InRange(i)) NodeLegendColors(i) = m.nodeColors[std::size_t(i)];
        if (LinkLegendColors.InRange(i)) LinkLegendColors(i) = m.linkColors[std::size_t(i)];
    }
    for (int32_t i = 0; i < 30; ++i)
        if (MapOptionFlags.InRange(i)) MapOptionFlags(i) = m.options[std::size_t(i)];
    NodeParamChoice = m.nodeParamChoice;
    LinkParamChoice = m.linkParamChoice;
    if (m.version == 3) {
        NodeStatMode = m.nodeStatMode;
        LinkStatMode = m.linkStatMode;
        // Bit 1 asks for node statistics and bit 2 for link statistics: modes 2 and 0 give 1,
        // modes 1 and 3 give 3. With both modes 0 nothing is computed.
        const int32_t flags = (m.nodeStatMode > 0 ? 1 : 0) | (m.linkStatMode > 0 ? 2 : 0);
        if (flags != 0 && MapServices().computeTimeStatistics) MapServices().computeTimeStatistics(flags);
    }
    // Older files hold a view window in these fields, so the network extents in force are kept.
    if (m.version >= 2) {
        MapXMin = m.xmin;
        MapXMax = m.xmax;
        MapYMin = m.ymin;
        MapYMax = m.ymax;
    }
    // A ratio far out of bounds, or 0 (as in the project's settings), gives no usable scale:
    // the screen would take it as 1, the printed page could not be laid out.
    MapAspectRatio =
        m.aspect > 100 || m.aspect < -100 || m.aspect == 0 || std::isnan(m.aspect) ? 1 : m.aspect;
    // Elements the macro does not name keep their flags; if two records lead to the same element,
    // the later one wins.
    for (const MacroElement& e : m.nodes)
        if (int32_t i = FindNodeIndex(e.name); i > 0 && NodeInfoFlags.InRange(i)) NodeInfoFlags(i) = e.flags;
    for (const MacroElement& e : m.links)
        if (int32_t i = FindLinkIndex(e.name); i > 0 && LinkInfoFlags.InRange(i)) LinkInfoFlags(i) = e.flags;
    if (m.version == 3) {
        MapFontName = m.fontName;
        // A stored size of 0 leaves the labels at the size they have.
        if (m.fontSize > 0) MapFontSize = m.fontSize;
    }
}

std::string WorkspaceFileNameFor(const std::string& macroFile, int32_t status) {
    const std::size_t slash = macroFile.find_last_of("\\/");
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::string base = macroFile;
    const std::size_t dot = macroFile.find_last_of('.');
    // A point before `start` belongs to a folder: "net.v2\map" becomes "net.v2\map.wco", not
    // "net.wco". "map.mci" with status 1 gives "map.wci", while "map." keeps its point and gives
    // "map..wci".
    if (dot != std::string::npos && dot >= start && dot + 1 < macroFile.size())
        base = macroFile.substr(0, dot);
    return base + (status == 1 ? ".wci" : ".wco");
}

}  // namespace pelmo
