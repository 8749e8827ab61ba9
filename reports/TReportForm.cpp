#include "reports/TReportForm.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The class of the forms of one name: what moc writes for a class that adds nothing to
// TReportMasterFrm but its name (revision 10 of the meta-object data, which later Qt versions
// read as they read the output of an older moc). Made once per name and kept for the whole run,
// as a class's meta-object is.
struct TFormClass
{
    explicit TFormClass(const QByteArray& name)
    {
        // The one string, the class name: its offset and size, then its characters and a 0.
        strings.assign(2 + (size_t(name.size()) + 1 + sizeof(uint) - 1) / sizeof(uint), 0);
        strings[0] = uint(2 * sizeof(uint));
        strings[1] = uint(name.size());
        std::memcpy(strings.data() + 2, name.constData(), size_t(name.size()));
        meta.d.superdata = &TReportMasterFrm::staticMetaObject;
        meta.d.stringdata = strings.data();
        meta.d.data = data;
        meta.d.static_metacall = nullptr;
        meta.d.relatedMetaObjects = nullptr;
        meta.d.metaTypes = metaTypes;
        meta.d.extradata = nullptr;
    }

    std::vector<uint> strings;
    const uint data[15] = {
        10,    // revision
        0,     // class name: string 0
        0,  0, // class infos
        0,  0, // methods
        0,  0, // properties
        0,  0, // enumerators
        0,  0, // constructors
        0,     // flags
        0,     // signals
        0,     // end of data
    };
    // No meta-type of the class itself: looked up by name when asked for.
    const QtPrivate::QMetaTypeInterface* const metaTypes[1] = {nullptr};
    QMetaObject meta{};
};

const QMetaObject* FormClass(const QString& formName)
{
    static std::map<QString, std::unique_ptr<TFormClass>> classes;
    std::unique_ptr<TFormClass>& formClass = classes[formName];
    if (!formClass)
        formClass = std::make_unique<TFormClass>((u"T"_s + formName).toLatin1());
    return &formClass->meta;
}

} // namespace

TReportForm::TReportForm(const QString& formName, const TReportContext& context, QWidget* owner)
    : TReportMasterFrm(formName, context, owner), m_class(FormClass(formName))
{
}

const QMetaObject* TReportForm::metaObject() const
{
    return m_class;
}

void* TReportForm::qt_metacast(const char* className)
{
    if (className && std::strcmp(className, m_class->className()) == 0)
        return static_cast<void*>(this);
    return TReportMasterFrm::qt_metacast(className);
}
