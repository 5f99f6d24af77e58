/*
 * Translates the host's geometry types and field descriptions into their OGR counterparts for a
 * folder of shapefiles or a GeoPackage. The two functions are independent and touch no dataset:
 * each returns a value or throws E_INVALIDARG. For a field, the name is checked first, then the
 * type picks the OGR type and width, and nullability and alias follow. Explicit widths are mostly
 * a folder matter, since dBASE stores values as fixed-width text.
 */
#include "host/geodatabase/OgrFields.h"

#include <ogrsf_frmts.h>

#include <cctype>

namespace host::geodatabase::detail {

namespace {

const char* const kSource = kWorkspaceSource;

bool shapefileFieldName(const std::string& n) {
    if (n.empty() || n.size() > 10)
        return false;
    for (char c : n)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

} // namespace

OGRwkbGeometryType ogrTypeFor(std::int32_t shapeType, bool hasM, bool hasZ) {
    OGRwkbGeometryType t = wkbUnknown;
    switch (shapeType) {
    case GeometryTypePoint:
        t = wkbPoint;
        break;
    case GeometryTypeMultipoint:
        t = wkbMultiPoint;
        break;
    case GeometryTypePolyline:
        t = wkbLineString;
        break;
    case GeometryTypePolygon:
        t = wkbPolygon;
        break;
    default:
        fail(E_INVALIDARG, kSource,
             "The geometry definition needs a point, multipoint, "
             "polyline or polygon type");
    }
    // The two flags add up, so a point with both becomes a ZM point.
    if (hasZ)
        t = wkbSetZ(t);
    if (hasM)
        t = wkbSetM(t);
    return t;
}

// The OGR definition of an attribute field for the store, or a clear refusal.
std::unique_ptr<OGRFieldDefn> ogrField(IHostField* f, WorkspaceKind kind,
                                       const std::string& where) {
    std::string name = f->name();
    if (kind == WorkspaceKind::Folder && !shapefileFieldName(name))
        fail(E_INVALIDARG, kSource,
             "The field name '" + name + "' cannot be stored in " + where +
                 ": dBASE names are 1 to 10 letters, digits or underscores");
    // Only a GeoPackage field gets here with an empty name, as the folder check above already
    // refuses it.
    if (name.empty())
        fail(E_INVALIDARG, kSource, "A field of " + where + " has no name");
    // String is just a starting type that the switch replaces. The unique_ptr owns the definition,
    // so a refusal further down frees it.
    auto out = std::make_unique<OGRFieldDefn>(name.c_str(), OFTString);
    OGRFieldDefn& d = *out;
    int length = f->length();
    int precision = f->precision();
    int scale = f->scale();
    switch (f->type()) {
    case FieldTypeSmallInteger:
        d.SetType(OFTInteger);
        d.SetSubType(OFSTInt16);
        // Six characters fit the longest 16-bit value, -32768.
        if (kind == WorkspaceKind::Folder)
            d.SetWidth(6);
        break;
    case FieldTypeInteger:
        d.SetType(OFTInteger);
        // A requested precision of 1 to 9 is kept, so 5 gives width 5, while 0 or 12 gives 9.
        if (kind == WorkspaceKind::Folder)
            d.SetWidth(precision > 0 && precision <= 9 ? precision : 9); // 10 reads as 64-bit
        break;
    case FieldTypeSingle:
        d.SetType(OFTReal);
        d.SetSubType(OFSTFloat32);
        if (kind == WorkspaceKind::Folder) {
            d.SetWidth(13);
            // Decimals are capped at 6, which is also the default when no scale is given.
            d.SetPrecision(scale > 0 ? std::min(scale, 6) : 6);
        }
        break;
    case FieldTypeDouble:
        d.SetType(OFTReal);
        if (kind == WorkspaceKind::Folder) {
            // Room for a sign, eight integer digits (1e7) and the decimals asked for.
            int decimals = scale > 0 ? scale : (precision > 0 ? 0 : 11);
            // With precision 15 and scale 3 there are 12 integer digits and the width is 12 + 3 +
            // 2 = 17, the 2 being sign and decimal point. With neither set, 11 decimals and the
            // minimum of 8 digits give 21.
            int digits = std::max(precision - decimals, 8);
            d.SetWidth(std::min(decimals + digits + 2, 254));
            d.SetPrecision(decimals);
        }
        break;
    case FieldTypeString:
        d.SetType(OFTString);
        // 254 is the widest dBASE text field, so a missing or larger length falls back to it. A
        // GeoPackage text without a length gets no limit.
        if (kind == WorkspaceKind::Folder)
            d.SetWidth(length > 0 && length <= 254 ? length : 254);
        else if (length > 0)
            d.SetWidth(length);
        break;
    case FieldTypeDate:
        // A dBASE date holds no time of day, so only a GeoPackage keeps the time.
        d.SetType(kind == WorkspaceKind::Folder ? OFTDate : OFTDateTime);
        break;
    case FieldTypeBlob:
        if (kind == WorkspaceKind::Folder)
            fail(E_INVALIDARG, kSource,
                 "The field '" + name + "' cannot be stored in " + where +
                     ": dBASE tables hold no binary fields");
        d.SetType(OFTBinary);
        break;
    default:
        fail(E_INVALIDARG, kSource,
             "The field '" + name + "' has a type " + where + " cannot store");
    }
    // OGR fields are nullable by default, so only the opposite has to be set.
    if (!f->isNullable())
        d.SetNullable(FALSE);
    // The alias is passed on only when it differs from the name, and never for a folder.
    if (kind == WorkspaceKind::GeoPackage && f->aliasName() != name)
        d.SetAlternativeName(f->aliasName().c_str());
    return out;
}

} // namespace host::geodatabase::detail
