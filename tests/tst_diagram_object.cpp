// The diagram object seen from inside the library: the editor's view of its properties, its
// dispatch interface's argument handling, ShowForm with objAD, and the reads of the host user
// object.
#include "editor/frmAnatomicalDiagram.h"
#include "host/clsAnatomicalDiagram.h"
#include "host/modAD.h"
#include "host/user_object.h"
#include "platform/com/late_binding.h"
#include "platform/com/text.h"
#include "platform/com/variant.h"
#include "platform/toolkit/toolkit_error.h"
#include "prjTalvenDLL/host_user.h"
#include "prjTalvenDLL/prjTalvenDLL.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

#include <functional>

using talven::clsAnatomicalDiagram;
using talven::objAD;
using talven::com::ComPtr;

namespace {

// Create hands back an instance that already carries one reference; adopt takes that reference
// over without adding another. Resetting the pointer therefore destroys the diagram unless objAD
// holds it too, which the reference counts in showFormOnASecondInstance rely on.
ComPtr<clsAnatomicalDiagram> newDiagram() {
    return ComPtr<clsAnatomicalDiagram>::adopt(clsAnatomicalDiagram::Create());
}

// A diagram that a window can be opened for: each view has a stored name of its own.
ComPtr<clsAnatomicalDiagram> showableDiagram() {
    // The two names need to differ, because ShowForm answers error 5 when both views share one,
    // and a fresh diagram has both empty.
    ComPtr<clsAnatomicalDiagram> diagram = newDiagram();
    diagram->setFrontBack(QStringLiteral("FB"));
    diagram->setSide(QStringLiteral("SIDE"));
    return diagram;
}

// An object that only counts its references.
class CountedObject final : public prjTalvenDLL::NamedProperties {
public:
    // Release only lowers the count and does not delete, so the object can live on the stack and
    // still be inspected after its last holder has let go. The count starts at 1 for the test
    // itself, so 2 means exactly one other holder.
    ULONG TALVEN_STDCALL AddRef() override { return ++references; }
    ULONG TALVEN_STDCALL Release() override { return --references; }
    ULONG references = 1;
};

// A user object whose EmployeeCode read raises an error, or is answered only as a method.
class AwkwardUser final : public prjTalvenDLL::NamedProperties {
public:
    enum class Way { Raises, MethodOnly };
    // The text is stored under its name in both modes, so a lookup of EmployeeCode succeeds and
    // the awkward behaviour begins only at Invoke.
    explicit AwkwardUser(Way way) : way_(way) { setText(u"EmployeeCode", u"M-7"); }
    HRESULT TALVEN_STDCALL Invoke(DISPID id, REFIID riid, LCID locale, WORD flags,
                                  DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                  UINT* argumentError) override {
        // This branch answers before looking at the id or the flags and writes through exception
        // unchecked, so a caller has to pass an EXCEPINFO. Clearing it first leaves the strings
        // that are not set here null for whoever frees them.
        if (way_ == Way::Raises) {
            std::memset(exception, 0, sizeof *exception);
            // The low 16 bits carry the error number: 0x0BB8 is 3000, the number the "object
            // raises" row expects back.
            exception->scode = TALVEN_HRESULT(0x800A0BB8); // error 3000
            exception->bstrDescription = SysAllocString(u"The login has expired");
            return DISP_E_EXCEPTION;
        }
        // The comparison is exact, so a call that combines the method and property-get flags is
        // refused as well. Only a caller that asks with DISPATCH_METHOD alone reaches the stored
        // "M-7".
        if (flags != DISPATCH_METHOD) {
            return DISP_E_MEMBERNOTFOUND;
        }
        return NamedProperties::Invoke(id, riid, locale, flags, params, result, exception,
                                       argumentError);
    }

private:
    Way way_;
};

// Runs during the next modal showing of the editor window, then closes it.
void whileShown(std::function<void(QWidget* window)> during) {
    // ShowForm blocks in a modal event loop, so the action has to be queued before the call; the
    // timer then fires inside that loop. Call this directly before a showing that is expected to
    // open, since the timer keeps polling until it finds some modal window and would otherwise act
    // on a later one.
    auto* poll = new QTimer();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, during] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window) {
            return;
        }
        // Stopping before the callback keeps it to a single run even if it processes events. The
        // timer is deleted later, not at once, because this lambda is being called from that
        // timer's own signal.
        poll->stop();
        poll->deleteLater();
        during(window);
        // Closing the window ends the modal loop and lets the blocked ShowForm return to the test.
        // It happens after the callback, so what the callback reads is the state while the window
        // is open.
        window->close();
    });
    poll->start(10);
}

// GetDescription allocates the string for its caller, so it is copied into a QString and then
// freed here. The error object itself stays with the caller, who still has to release it.
QString description(IErrorInfo* info) {
    BSTR text = nullptr;
    info->GetDescription(&text);
    const QString result = talven::com::toQString(text);
    SysFreeString(text);
    return result;
}

// The returned variant owns its string; the caller has to pass it to VariantClear.
VARIANT textVariant(const char16_t* text) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(text);
    return value;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a test once for each row
// of its _data slot. The tests share objAD and the single editor window, so a test that puts its
// own diagram into objAD sets it back to null at its end, and moving or adding slots can change
// what a later one finds.
class TstDiagramObject : public QObject {
    Q_OBJECT
private slots:
    // Runs first: nothing has been shown yet.
    void objADCreatesAnEmptyInstanceOnFirstUse() {
        // The pointer is borrowed: objAD keeps the reference, so nothing is released here. The
        // second call must give the same pointer, which shows that an instance is created once and
        // not per call.
        clsAnatomicalDiagram* created = objAD();
        QVERIFY(created);
        QCOMPARE(objAD(), created);
        QVERIFY(created->mvarDepartment.isEmpty());
        QVERIFY(created->FrontBack().isEmpty());
        QVERIFY(created->Side().isEmpty());
        QVERIFY(!created->User());
    }

    // The host's accessors and the editor's members are the same storage.
    void editorSeesTheHostsValues_data() {
        QTest::addColumn<int>("member");
        // The row carries only an index, so these names must stay in the same order as the access
        // table in editorSeesTheHostsValues. Index 4, for example, is labelled FrontBack here and
        // selects put_FrontBack there.
        for (int member = 0; member < 6; ++member) {
            static const char* const names[] = {"mvarHospNum",    "mvarIdNum", "mvarGender",
                                                "mvarDepartment", "FrontBack", "Side"};
            QTest::newRow(names[member]) << member;
        }
    }
    void editorSeesTheHostsValues() {
        QFETCH(int, member);
        using Put = HRESULT (clsAnatomicalDiagram::*)(BSTR);
        using Get = HRESULT (clsAnatomicalDiagram::*)(BSTR*);
        using Read = std::function<QString(clsAnatomicalDiagram&)>;
        using Write = std::function<void(clsAnatomicalDiagram&, const QString&)>;
        // One entry pairs the host's COM accessors with the editor's way to the same member. The
        // editor side uses functions because four members are plain fields while FrontBack and
        // Side go through a getter and a setter.
        struct Access {
            Put put;
            Get get;
            Read read;
            Write write;
        };
        const Access table[] = {
            {&clsAnatomicalDiagram::put_mvarHospNum, &clsAnatomicalDiagram::get_mvarHospNum,
             [](auto& d) { return d.mvarHospNum; }, [](auto& d, auto& v) { d.mvarHospNum = v; }},
            {&clsAnatomicalDiagram::put_mvarIdNum, &clsAnatomicalDiagram::get_mvarIdNum,
             [](auto& d) { return d.mvarIdNum; }, [](auto& d, auto& v) { d.mvarIdNum = v; }},
            {&clsAnatomicalDiagram::put_mvarGender, &clsAnatomicalDiagram::get_mvarGender,
             [](auto& d) { return d.mvarGender; }, [](auto& d, auto& v) { d.mvarGender = v; }},
            {&clsAnatomicalDiagram::put_mvarDepartment, &clsAnatomicalDiagram::get_mvarDepartment,
             [](auto& d) { return d.mvarDepartment; },
             [](auto& d, auto& v) { d.mvarDepartment = v; }},
            {&clsAnatomicalDiagram::put_FrontBack, &clsAnatomicalDiagram::get_FrontBack,
             [](auto& d) { return d.FrontBack(); }, [](auto& d, auto& v) { d.setFrontBack(v); }},
            {&clsAnatomicalDiagram::put_Side, &clsAnatomicalDiagram::get_Side,
             [](auto& d) { return d.Side(); }, [](auto& d, auto& v) { d.setSide(v); }},
        };
        const Access& access = table[member];
        ComPtr<clsAnatomicalDiagram> diagram = newDiagram();
        // The check mark lies outside Latin-1, so a conversion through an 8-bit character set on
        // the way would show up as a difference.
        BSTR text = SysAllocString(u"Ünïcode ✓ 42");
        QCOMPARE(((*diagram.get()).*access.put)(text), S_OK);
        // The host's string is freed before the editor side is read, so the comparison passes only
        // if the put took a copy of its own.
        SysFreeString(text);
        QCOMPARE(access.read(*diagram.get()), QStringLiteral("Ünïcode ✓ 42"));
        access.write(*diagram.get(), QStringLiteral("from the editor"));
        // Now the other direction: the editor writes and the host reads. The getter allocates a
        // new string, which the caller has to free.
        BSTR read = nullptr;
        QCOMPARE(((*diagram.get()).*access.get)(&read), S_OK);
        QCOMPARE(talven::com::toQString(read), QStringLiteral("from the editor"));
        SysFreeString(read);
    }

    void invokeArguments_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("argumentKind"); // what rgvarg[0] holds, see below
        QTest::addColumn<int>("arguments");
        QTest::addColumn<int>("named"); // id of the named argument, 0 for none
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("stored"); // mvarGender afterwards, for puts that succeed
        const int gender = DISPID_clsAnatomicalDiagram_mvarGender;
        const int user = DISPID_clsAnatomicalDiagram_User;
        const int put = DISPATCH_PROPERTYPUT;
        const int get = DISPATCH_PROPERTYGET;
        // argumentKind: 0 text "F", 1 by-reference text "F", 2 by-reference variant holding
        // "F", 3 Null, 4 32-bit integer 7, 5 boolean true, 6 empty.
        QTest::newRow("put, named")
            << gender << put << 0 << 1 << int(DISPID_PROPERTYPUT) << S_OK << "F";
        // The put value is accepted both under the DISPID_PROPERTYPUT name and without any name.
        QTest::newRow("put, positional") << gender << put << 0 << 1 << 0 << S_OK << "F";
        QTest::newRow("put by-reference text")
            << gender << put << 1 << 1 << int(DISPID_PROPERTYPUT) << S_OK << "F";
        QTest::newRow("put by-reference variant")
            << gender << put << 2 << 1 << int(DISPID_PROPERTYPUT) << S_OK << "F";
        // Values that are not text are converted on the way in: the integer 7 is stored as "7",
        // and the boolean in the next row as the word "True" rather than a number.
        QTest::newRow("put integer")
            << gender << put << 4 << 1 << int(DISPID_PROPERTYPUT) << S_OK << "7";
        QTest::newRow("put boolean")
            << gender << put << 5 << 1 << int(DISPID_PROPERTYPUT) << S_OK << "True";
        QTest::newRow("put empty")
            << gender << put << 6 << 1 << int(DISPID_PROPERTYPUT) << S_OK << "";
        // Null has no text form, so unlike an empty variant, which is stored as "", it is refused.
        QTest::newRow("put Null") << gender << put << 3 << 1 << int(DISPID_PROPERTYPUT)
                                  << DISP_E_TYPEMISMATCH << "";
        // The argument count is 0 here although the argument array still points at a variant, so
        // Invoke has to go by the count.
        QTest::newRow("put, no argument")
            << gender << put << 0 << 0 << 0 << DISP_E_BADPARAMCOUNT << "";
        QTest::newRow("put, other name")
            << gender << put << 0 << 1 << 5 << DISP_E_PARAMNOTFOUND << "";
        // A text member offers no put by reference, so the call fails on the kind of access before
        // the value's type matters. User, two rows below, does offer it and fails on the type
        // instead.
        QTest::newRow("put by reference to text")
            << gender << int(DISPATCH_PROPERTYPUTREF) << 0 << 1 << int(DISPID_PROPERTYPUT)
            << DISP_E_MEMBERNOTFOUND << "";
        QTest::newRow("get with an argument")
            << gender << get << 0 << 1 << 0 << DISP_E_BADPARAMCOUNT << "";
        QTest::newRow("User set to text") << user << int(DISPATCH_PROPERTYPUTREF) << 0 << 1
                                          << int(DISPID_PROPERTYPUT) << DISP_E_TYPEMISMATCH << "";
        QTest::newRow("ShowForm as property") << int(DISPID_clsAnatomicalDiagram_ShowForm) << get
                                              << 0 << 0 << 0 << DISP_E_MEMBERNOTFOUND << "";
        QTest::newRow("unknown id")
            << 0x40030004 << get << 0 << 0 << 0 << DISP_E_MEMBERNOTFOUND << "";
    }
    void invokeArguments() {
        QFETCH(int, id);
        QFETCH(int, flags);
        QFETCH(int, argumentKind);
        QFETCH(int, arguments);
        QFETCH(int, named);
        QFETCH(int, expected);
        QFETCH(QString, stored);
        ComPtr<clsAnatomicalDiagram> diagram = newDiagram();
        // Kinds 0 and 1 lend this one string to the argument, by value or by address. That is why
        // argument itself is not cleared at the end: the string is freed once, through text, while
        // inner owns a separate copy.
        BSTR text = SysAllocString(u"F");
        VARIANT inner = textVariant(u"F");
        VARIANT argument;
        VariantInit(&argument);
        switch (argumentKind) {
        case 0:
            argument.vt = VT_BSTR;
            argument.bstrVal = text;
            break;
        case 1:
            argument.vt = VT_BSTR | VT_BYREF;
            argument.pbstrVal = &text;
            break;
        case 2:
            argument.vt = VT_VARIANT | VT_BYREF;
            argument.pvarVal = &inner;
            break;
        case 3:
            argument.vt = VT_NULL;
            break;
        case 4:
            argument.vt = VT_I4;
            argument.lVal = 7;
            break;
        case 5:
            argument.vt = VT_BOOL;
            argument.boolVal = VARIANT_TRUE;
            break;
        // Kind 6 ends up here and leaves the argument as VT_EMPTY, the state VariantInit gave it.
        default:
            break;
        }
        DISPID namedId = named;
        // The fields are the arguments, the named ids, the argument count and the named count. For
        // "put, named" the counts are 1 and 1; for "put, positional" they are 1 and 0, and namedId
        // is then not to be read.
        DISPPARAMS params{&argument, &namedId, UINT(arguments), named ? 1u : 0u};
        // 99 is a marker no row expects, so finding 0 after a type mismatch proves that Invoke
        // reported the index of the offending argument.
        UINT argumentError = 99;
        VARIANT result;
        VariantInit(&result);
        const HRESULT status = diagram->Invoke(id, IID_NULL, 1033, WORD(flags), &params, &result,
                                               nullptr, &argumentError);
        QCOMPARE(status, HRESULT(expected));
        if (status == DISP_E_TYPEMISMATCH) {
            QCOMPARE(argumentError, 0u);
        }
        // Rows that fail expect empty text, so this also checks that a refused call left the
        // member as it was.
        QCOMPARE(diagram->mvarGender, stored);
        VariantClear(&result);
        VariantClear(&inner);
        SysFreeString(text);
    }

    void invokeChecksInterfaceAndNames() {
        ComPtr<clsAnatomicalDiagram> diagram = newDiagram();
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        // The interface id parameter is reserved and has to be IID_NULL. The member id and flags
        // are valid here, so the refusal can come only from that parameter.
        QCOMPARE(diagram->Invoke(DISPID_clsAnatomicalDiagram_mvarIdNum, IID_IDispatch, 1033,
                                 DISPATCH_PROPERTYGET, &none, nullptr, nullptr, nullptr),
                 DISP_E_UNKNOWNINTERFACE);
        // A member name with an argument name: members take no named arguments.
        OLECHAR member[] = u"Side";
        // In GetIDsOfNames the first name is the member and those after it are its arguments. The
        // call fails as a whole, yet it still fills both ids: the member's real one and
        // DISPID_UNKNOWN for the name it could not resolve.
        OLECHAR argument[] = u"vData";
        LPOLESTR names[] = {member, argument};
        DISPID ids[2] = {0, 0};
        QCOMPARE(diagram->GetIDsOfNames(IID_NULL, names, 2, 1033, ids), DISP_E_UNKNOWNNAME);
        QCOMPARE(ids[0], DISPID_clsAnatomicalDiagram_Side);
        QCOMPARE(ids[1], DISPID_UNKNOWN);
        // Only the valid member name is passed this time, so the name cannot be the cause of the
        // failure.
        QCOMPARE(diagram->GetIDsOfNames(IID_IDispatch, names, 1, 1033, ids),
                 DISP_E_UNKNOWNINTERFACE);
    }

    void variantsCopyAndRelease() {
        CountedObject object;
        VARIANT source;
        VariantInit(&source);
        source.vt = VT_DISPATCH;
        // The source borrows the stack object without counting a reference, so it must not be
        // cleared. The rise from 1 to 2 below is therefore the copy's reference alone.
        source.pdispVal = &object;
        VARIANT copy;
        VariantInit(&copy);
        QCOMPARE(VariantCopy(&copy, &source), S_OK);
        QCOMPARE(object.references, 2u);
        VARIANT text = textVariant(u"abc");
        QCOMPARE(VariantCopy(&copy, &text), S_OK); // releases the object it held
        QCOMPARE(object.references, 1u);
        // Different pointers with equal text show a deep copy, which is why clearing the source
        // below does not affect it.
        QVERIFY(copy.bstrVal != text.bstrVal);
        QCOMPARE(talven::com::toQString(copy.bstrVal), QStringLiteral("abc"));
        VariantClear(&text);
        QCOMPARE(talven::com::toQString(copy.bstrVal), QStringLiteral("abc"));
        VariantClear(&copy);
        QCOMPARE(copy.vt, VARTYPE(VT_EMPTY));
    }

    // A second instance's ShowForm makes objAD that instance, in the same window object; the
    // instance objAD held before goes when its host lets it go.
    void showFormOnASecondInstance() {
        ComPtr<clsAnatomicalDiagram> first = showableDiagram();
        ComPtr<clsAnatomicalDiagram> second = showableDiagram();
        CountedObject firstUser;
        CountedObject secondUser;
        first->mvarIdNum = QStringLiteral("ADM-1");
        // The diagram takes its own reference on the user object, raising the count from 1 to 2.
        // The count falls back to 1 when the diagram is destroyed, which makes it a probe for the
        // diagram's lifetime.
        first->putref_User(&firstUser);
        second->mvarIdNum = QStringLiteral("ADM-2");
        second->putref_User(&secondUser);

        QString seenFirst;
        QWidget* firstWindow = nullptr;
        // The values are captured while the window is open and compared after ShowForm returns. A
        // failing check in here leaves only this lambda, so the window is still closed and the
        // test does not hang.
        whileShown([&](QWidget* window) {
            seenFirst = objAD()->mvarIdNum;
            firstWindow = window;
            QVERIFY(window->isModal());
            QVERIFY(!window->parentWidget());
        });
        QCOMPARE(first->ShowForm(), S_OK);
        QCOMPARE(seenFirst, QStringLiteral("ADM-1"));
        QCOMPARE(objAD(), first.get());

        QString seenSecond;
        QWidget* secondWindow = nullptr;
        whileShown([&](QWidget* window) {
            seenSecond = objAD()->mvarIdNum;
            secondWindow = window;
        });
        QCOMPARE(second->ShowForm(), S_OK);
        QCOMPARE(seenSecond, QStringLiteral("ADM-2"));
        QCOMPARE(secondWindow, firstWindow);
        QCOMPARE(secondWindow, static_cast<QWidget*>(&talven::editorWindow()));
        QCOMPARE(objAD(), second.get());

        // objAD keeps the shown instance alive after its host let it go.
        first.reset();
        // Showing the second diagram made objAD drop the first, so the reset above released its
        // last reference: the diagram is gone and the count went from 2 to 1.
        QCOMPARE(firstUser.references, 1u);
        second.reset();
        // Here objAD still holds the diagram, so the count stays at 2 until setObjAD(nullptr) lets
        // it go.
        QCOMPARE(secondUser.references, 2u);
        QCOMPARE(objAD()->mvarIdNum, QStringLiteral("ADM-2"));
        talven::setObjAD(nullptr);
        QCOMPARE(secondUser.references, 1u);
    }

    // ShowForm while the window is open fails with a status and a description, and leaves the
    // open window's context alone.
    void showFormFailureIsAStatus() {
        ComPtr<clsAnatomicalDiagram> shown = showableDiagram();
        ComPtr<clsAnatomicalDiagram> other = showableDiagram();
        shown->mvarIdNum = QStringLiteral("OPEN");
        other->mvarIdNum = QStringLiteral("OTHER");
        HRESULT vtableStatus = S_OK;
        HRESULT dispatchStatus = S_OK;
        QString vtableDescription;
        // Zeroed so that the strings are null, and can still be passed to SysFreeString, if the
        // call in the lambda does not fill them.
        EXCEPINFO exception{};
        QString objADDuring;
        // This runs inside the outer ShowForm, while its window is open. The second diagram then
        // tries both routes, the direct call and Invoke, because they report the same failure
        // differently.
        whileShown([&](QWidget*) {
            vtableStatus = other->ShowForm();
            IErrorInfo* info = nullptr;
            // GetErrorInfo hands over the thread's error object and clears it, so it is fetched
            // straight after the direct call, before Invoke can set another.
            if (GetErrorInfo(0, &info) == S_OK) {
                vtableDescription = description(info);
                info->Release();
            }
            DISPPARAMS none{nullptr, nullptr, 0, 0};
            dispatchStatus = other->Invoke(DISPID_clsAnatomicalDiagram_ShowForm, IID_NULL, 1033,
                                           DISPATCH_METHOD, &none, nullptr, &exception, nullptr);
            objADDuring = objAD()->mvarIdNum;
        });
        QCOMPARE(shown->ShowForm(), S_OK);
        QCOMPARE(vtableStatus, TALVEN_HRESULT(0x800A0190)); // error 400
        QCOMPARE(vtableDescription, QStringLiteral("Form already displayed; can't show modally"));
        // Through Invoke the status says only that an exception occurred; the actual code, 0x190
        // or 400, and the description travel in the EXCEPINFO.
        QCOMPARE(dispatchStatus, DISP_E_EXCEPTION);
        QCOMPARE(exception.scode, TALVEN_HRESULT(0x800A0190));
        QCOMPARE(talven::com::toQString(exception.bstrDescription),
                 QStringLiteral("Form already displayed; can't show modally"));
        // The strings in a filled EXCEPINFO belong to the caller.
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrSource);
        QCOMPARE(objADDuring, QStringLiteral("OPEN"));
        QCOMPARE(objAD(), shown.get());
        talven::setObjAD(nullptr);
    }

    // Two views under one stored name would overwrite each other's row and share a draft:
    // ShowForm fails with a description before any window opens.
    void showFormRefusesOneNameForBothViews_data() {
        QTest::addColumn<QString>("frontBack");
        QTest::addColumn<QString>("side");
        QTest::newRow("both empty") << ""
                                    << "";
        QTest::newRow("same name") << "ER_frontback"
                                   << "ER_frontback";
        // Names count as the same when they differ only in case or in trailing spaces, so
        // "Diagram" and "DIAGRAM" with two spaces are refused too.
        QTest::newRow("differing in case and trailing spaces") << "Diagram"
                                                               << "DIAGRAM  ";
    }
    void showFormRefusesOneNameForBothViews() {
        QFETCH(QString, frontBack);
        QFETCH(QString, side);
        ComPtr<clsAnatomicalDiagram> diagram = newDiagram();
        diagram->setFrontBack(frontBack);
        diagram->setSide(side);
        bool shown = false;
        // No window is expected, so whileShown does not fit: its timer would go on waiting and
        // close a window of a later test. This timer stays in the test's hands, and closes a
        // window only so that a wrongly opened one cannot block the run.
        auto* poll = new QTimer();
        QObject::connect(poll, &QTimer::timeout, poll, [&shown] {
            if (QWidget* window = QApplication::activeModalWidget()) {
                shown = true;
                window->close();
            }
        });
        poll->start(10);
        const HRESULT status = diagram->ShowForm();
        // Deleted before the first check, because a failing check returns at once and the timer's
        // lambda refers to the local variable shown.
        delete poll;
        QCOMPARE(status, TALVEN_HRESULT(0x800A0005)); // error 5
        IErrorInfo* info = nullptr;
        QCOMPARE(GetErrorInfo(0, &info), S_OK);
        const QString text = description(info);
        info->Release();
        QVERIFY2(text.contains(QStringLiteral("FrontBack")) &&
                     text.contains(QStringLiteral("Side")),
                 qPrintable(text));
        QVERIFY(!shown);
        QVERIFY(!talven::editorWindow().isLoaded());
        // A refused ShowForm must not have made its diagram the current one. Calling objAD here
        // may itself create an empty instance, which is still a different object.
        QVERIFY(objAD() != diagram.get());
    }

    // The reads of the host user object, by name, at each use.
    void userObjectReads_data() {
        // The setup text selects a branch in userObjectReads, so a new value needs a matching
        // branch there; an unmatched one yields an object that has only an unrelated property.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("text");    // what the read gives, when it succeeds
        QTest::addColumn<int>("error");       // else the error number
        QTest::addColumn<QString>("mention"); // and a part of its description
        QTest::newRow("code") << "host user"
                              << "code"
                              << "DR-0042" << 0 << "";
        QTest::newRow("name") << "host user"
                              << "name"
                              << "DR. ELENA MARSH" << 0 << "";
        QTest::newRow("connection") << "host user"
                                    << "connection"
                                    << "talven-demo" << 0 << "";
        QTest::newRow("no user object: code") << "none"
                                              << "code"
                                              << "" << 91 << "User";
        QTest::newRow("no user object: name") << "none"
                                              << "name"
                                              << "" << 91 << "User";
        QTest::newRow("no user object: connection") << "none"
                                                    << "connection"
                                                    << "" << 91 << "User";
        // The object exists but does not know the name, which gives 438, as opposed to 91 when
        // there is no object at all.
        QTest::newRow("unknown name: code") << "names only"
                                            << "code"
                                            << "" << 438 << "EmployeeCode";
        QTest::newRow("unknown name: name") << "names only"
                                            << "name"
                                            << "" << 438 << "employeename";
        QTest::newRow("unknown name: connection") << "names only"
                                                  << "connection"
                                                  << "" << 438 << "sqlconnection";
        // The property is known to the host's user object but holds no connection, so the error is
        // 91 and not 438.
        QTest::newRow("no connection") << "empty user"
                                       << "connection"
                                       << "" << 91 << "sqlconnection";
        QTest::newRow("connection is text") << "text connection"
                                            << "connection"
                                            << "" << 13 << "sqlconnection";
        QTest::newRow("integer code") << "integer code"
                                      << "code"
                                      << "4711" << 0 << "";
        QTest::newRow("fractional code") << "double code"
                                         << "code"
                                         << "1.5" << 0 << "";
        QTest::newRow("date name") << "date name"
                                   << "name"
                                   << "3/4/2024 1:05:00 PM" << 0 << "";
        QTest::newRow("Null code") << "null code"
                                   << "code"
                                   << "" << 94 << "Null";
        QTest::newRow("object code") << "object code"
                                     << "code"
                                     << "" << 13 << "EmployeeCode";
        // The property is stored as EMPLOYEECODE and still found, so names are matched without
        // regard to case.
        QTest::newRow("names in capitals") << "capitals"
                                           << "code"
                                           << "UPPER" << 0 << "";
        // The error number and description raised by the user object reach the caller unchanged
        // instead of being replaced by a general failure.
        QTest::newRow("object raises") << "raises"
                                       << "code"
                                       << "" << 3000 << "The login has expired";
        QTest::newRow("answered as method") << "method only"
                                            << "code"
                                            << "M-7" << 0 << "";
    }
    void userObjectReads() {
        QFETCH(QString, setup);
        QFETCH(QString, read);
        QFETCH(QString, text);
        QFETCH(int, error);
        QFETCH(QString, mention);

        // Created for every row, used or not, so that the release at the end needs no condition.
        // The test keeps its own reference until then.
        auto* connection = new prjTalvenDLL::NamedProperties();
        connection->setText(u"ConnectionName", u"talven-demo");
        prjTalvenDLL::NamedProperties* user = nullptr;
        VARIANT value;
        VariantInit(&value);
        if (setup == "host user" || setup == "empty user") {
            auto* hostUser = new prjTalvenDLL::HostUser();
            if (setup == "host user") {
                hostUser->setSqlConnection(connection);
                hostUser->setEmployeeCode(u"DR-0042");
                hostUser->setEmployeeName(u"DR. ELENA MARSH");
            }
            user = hostUser;
        } else if (setup == "raises") {
            user = new AwkwardUser(AwkwardUser::Way::Raises);
        } else if (setup == "method only") {
            user = new AwkwardUser(AwkwardUser::Way::MethodOnly);
        } else if (setup != "none") {
            user = new prjTalvenDLL::NamedProperties();
            user->setText(u"unrelated", u"x");
            if (setup == "text connection") {
                user->setText(u"sqlconnection", u"DSN=hospital");
            } else if (setup == "integer code") {
                value.vt = VT_I4;
                value.lVal = 4711;
            } else if (setup == "double code") {
                value.vt = VT_R8;
                value.dblVal = 1.5;
            } else if (setup == "null code") {
                value.vt = VT_NULL;
            } else if (setup == "object code") {
                value.vt = VT_DISPATCH;
                // The variant only borrows the connection and is not cleared afterwards; the
                // test's reference is released separately at the end.
                value.pdispVal = connection;
            } else if (setup == "date name") {
                VARIANT date;
                VariantInit(&date);
                date.vt = VT_DATE;
                // A date variant counts days, with the time as a fraction of a day: 13 * 60 + 5 is
                // 785 minutes, and 785 / 1440 is about 0.545. The expected text puts the month
                // first and uses a 12-hour clock.
                date.date = 45355.0 + (13 * 60 + 5) / 1440.0; // 4 March 2024, 13:05
                user->setProperty(u"employeename", date);
            } else if (setup == "capitals") {
                user->setText(u"EMPLOYEECODE", u"UPPER");
            }
            // VT_EMPTY means that the setup chose no EmployeeCode value; setting it regardless
            // would make the name known and spoil the rows that expect 438.
            if (value.vt != VT_EMPTY) {
                user->setProperty(u"EmployeeCode", value);
            }
        }
        ComPtr<clsAnatomicalDiagram> diagram = newDiagram();
        diagram->putref_User(user);
        // The read functions take no argument and go through objAD to its user object, so the
        // diagram has to be made current first. For the "none" setup its user is null.
        talven::setObjAD(diagram.get());

        QString got;
        int raised = 0;
        QString said;
        try {
            if (read == "code") {
                got = talven::readEmployeeCode();
            } else if (read == "name") {
                got = talven::readEmployeeName();
            } else {
                ComPtr<IDispatch> found = talven::readSqlConnection();
                // Comparing pointers shows that the read returns the host's own connection object,
                // not a stand-alone copy. Its name is then fetched by late binding to give the
                // row's text.
                QCOMPARE(found.get(), static_cast<IDispatch*>(connection));
                const talven::com::Variant name =
                    talven::com::getProperty(found.get(), QStringLiteral("ConnectionName"));
                talven::com::variantToText(*name, &got);
            }
        } catch (const talven::toolkit::ToolkitError& failure) {
            // Failures arrive as exceptions here, not as statuses. They are stored and compared
            // after the block, so a read that wrongly succeeds is noticed as well, with raised
            // still 0.
            raised = failure.Number();
            said = failure.Description();
        }
        QCOMPARE(raised, error);
        if (error) {
            QVERIFY2(said.contains(mention, Qt::CaseInsensitive), qPrintable(said));
        } else {
            QCOMPARE(got, text);
        }
        talven::setObjAD(nullptr);
        diagram.reset();
        if (user) {
            user->Release();
        }
        connection->Release();
    }

    // Nothing is kept between reads: the host's current value counts.
    void userObjectIsReadAfresh() {
        auto* user = new prjTalvenDLL::HostUser();
        user->setEmployeeCode(u"FIRST");
        ComPtr<clsAnatomicalDiagram> diagram = newDiagram();
        diagram->putref_User(user);
        talven::setObjAD(diagram.get());
        QCOMPARE(talven::readEmployeeCode(), QStringLiteral("FIRST"));
        // First the same object changes its value, then the diagram is given another object.
        // Caching either the text or the object pointer would fail one of the two checks.
        user->setEmployeeCode(u"SECOND");
        QCOMPARE(talven::readEmployeeCode(), QStringLiteral("SECOND"));
        auto* replacement = new prjTalvenDLL::HostUser();
        replacement->setEmployeeCode(u"THIRD");
        diagram->putref_User(replacement);
        QCOMPARE(talven::readEmployeeCode(), QStringLiteral("THIRD"));
        talven::setObjAD(nullptr);
        replacement->Release();
        user->Release();
    }
};

// The macro supplies main with a QApplication, which the windows and timers above need. The moc
// output is included below because the Q_OBJECT class is defined in a source file rather than a
// header.
QTEST_MAIN(TstDiagramObject)
#include "tst_diagram_object.moc"
