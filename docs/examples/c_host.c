/* A host in C that opens the anatomical diagram editor by its registered name, as a hospital
 * program does once the library is installed and registered:
 *
 *     cc c_host.c -o c_host $(pkg-config --cflags --libs prjTalvenDLL)
 *     ./c_host [DEPARTMENT [ADMISSION [FRONTBACK SIDE]]]
 *
 * It creates prjTalvenDLL.clsAnatomicalDiagram through the class registry (the user's own
 * registration, else the machine-wide one), says which library file serves the class, sets the
 * patient's texts and calls ShowForm, which returns when the editor window is closed. It lends
 * no user object: a department other than "OR" and "ER" (the default, an empty one) opens the
 * editor without reading the database. A real host also puts its user object, which answers
 * sqlconnection, EmployeeCode and employeename, in User (putref_User); python_host.py shows one.
 *
 * Exit status: 0 when ShowForm succeeded, 2 when the class is not registered, 1 for any other
 * failure. */
#define _GNU_SOURCE
#include <prjTalvenDLL/prjTalvenDLL.h>

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

/* A text of the host's: the characters of an ASCII string as UTF-16. */
static BSTR text(const char* ascii) {
    const UINT length = (UINT)strlen(ascii);
    BSTR value = SysAllocStringLen(NULL, length);
    for (UINT i = 0; value && i < length; ++i) {
        value[i] = (OLECHAR)(unsigned char)ascii[i];
    }
    return value;
}

/* Sets one text property; the object keeps its own copy. */
static HRESULT put(_clsAnatomicalDiagram* diagram,
                   HRESULT(TALVEN_STDCALL* setter)(_clsAnatomicalDiagram*, BSTR),
                   const char* ascii) {
    BSTR value = text(ascii);
    const HRESULT status = setter(diagram, value);
    SysFreeString(value);
    return status;
}

/* The failure's description the library keeps for GetErrorInfo, in ASCII. */
static void printReason(void) {
    IErrorInfo* info = NULL;
    BSTR description = NULL;
    if (GetErrorInfo(0, &info) != S_OK || !info) {
        return;
    }
    if (SUCCEEDED(info->lpVtbl->GetDescription(info, &description)) && description) {
        fputs("  ", stderr);
        for (UINT i = 0; i < SysStringLen(description); ++i) {
            fputc(description[i] < 128 ? (int)description[i] : '?', stderr);
        }
        fputc('\n', stderr);
    }
    SysFreeString(description);
    info->lpVtbl->Release(info);
}

int main(int argc, char** argv) {
    const char* department = argc > 1 ? argv[1] : "";
    const char* admission = argc > 2 ? argv[2] : "A-2026-0001";
    const char* frontBack = argc > 4 ? argv[3] : "ER_frontback";
    const char* side = argc > 4 ? argv[4] : "ER_side";

    /* By registered name, as the platform's hosts create a class: the name gives the class
     * identifier, the identifier the library that serves it. */
    CLSID clsid;
    _clsAnatomicalDiagram* diagram = NULL;
    HRESULT status = CLSIDFromProgID(u"" TALVEN_PROGID_clsAnatomicalDiagram, &clsid);
    if (SUCCEEDED(status)) {
        status = CoCreateInstance(&clsid, NULL, CLSCTX_INPROC_SERVER, &IID__clsAnatomicalDiagram,
                                  (void**)&diagram);
    }
    if (status == CO_E_CLASSSTRING || status == REGDB_E_CLASSNOTREG) {
        fprintf(stderr, "%s: class not registered (0x%08X)\n", TALVEN_PROGID_clsAnatomicalDiagram,
                (unsigned)status);
        return 2;
    }
    if (FAILED(status)) {
        fprintf(stderr, "%s cannot be created (0x%08X)\n", TALVEN_PROGID_clsAnatomicalDiagram,
                (unsigned)status);
        return 1;
    }
    Dl_info served;
    if (dladdr((void*)diagram->lpVtbl->ShowForm, &served) && served.dli_fname) {
        printf("%s served by %s\n", TALVEN_PROGID_clsAnatomicalDiagram, served.dli_fname);
    }

    const _clsAnatomicalDiagramVtbl* members = diagram->lpVtbl;
    if (FAILED(put(diagram, members->put_mvarHospNum, "H-000123")) ||
        FAILED(put(diagram, members->put_mvarIdNum, admission)) ||
        FAILED(put(diagram, members->put_mvarGender, "M")) ||
        FAILED(put(diagram, members->put_mvarDepartment, department)) ||
        FAILED(put(diagram, members->put_FrontBack, frontBack)) ||
        FAILED(put(diagram, members->put_Side, side))) {
        fprintf(stderr, "the patient's details cannot be set\n");
        members->Release(diagram);
        return 1;
    }

    status = members->ShowForm(diagram); /* returns when the editor window has closed */
    printf("ShowForm: 0x%08X\n", (unsigned)status);
    if (FAILED(status)) {
        printReason();
    }
    members->Release(diagram);
    return FAILED(status) ? 1 : 0;
}
