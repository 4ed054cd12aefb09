/*
 * Holds the builder window's fixed texts: the maker's page addresses and help file name, one
 * status text per tab, and the tooltip table. The table's keys are the object names that Named and
 * MakeLabeledEdit give, such as eBookTitle and TeLabeledEdit1, and case counts, as with teButton3.
 * The table is built once, on the first call to BuilderTooltips, and kept for the rest of the
 * program, so callers may hold on to the returned reference.
 */
#include "builder/app/BuilderTexts.h"

#include "package/ResSetup.h"

namespace quill::builder {

// The maker's home, support and contact pages, shared through BuilderTexts.h.
const char* const MakerHomePage = "https://quillbind.example/";
const char* const MakerSupportPage = "https://quillbind.example/support/";
const char* const MakerContactPage = "https://quillbind.example/contact/";
// Only a file name; no folder is joined to it here.
const char* const HelpFileName = "Quillbind.html";

// One text per tab in page order. The array's size is fixed at 7, so any initializer left out
// would leave a null pointer rather than a shorter array.
const std::array<const char*, 7> TabHelpTexts = {
    "Assign eBook title, content of about page and other options",
    "Select folder and setup the order of files",
    "Setup combinations of user+password[serial] for eBook authentification",
    "Select visible toolbars, assign captions and icons",
    "Assign bookmarks that will be displayed at the navigation page of eBook",
    "Generate Orvane with selected parameters",
    "Final step of creating eBook is compilation. Chose compression level.",
};

// Each key appears once, though some controls share a text, such as tefxButton4 and tefxButton7
// with "Remove selected element".
const std::vector<TooltipEntry>& BuilderTooltips() {
    // As a function-local static, the vector is built on the first call, with initialization made
    // thread-safe by the language, and never rebuilt. The about-page entry is joined at run time
    // around AboutHostToken, which is why Text is a std::string and not a literal pointer.
    static const std::vector<TooltipEntry> table = {
        {"eBookTitle", "You may enter here the title\rfor your eBook"},
        {"TeMemo1", std::string("About page may be HTML formatted and refer\reBook resources so:\rhttp://")
                            .append(AboutHostToken)
                            .append("/any_image.gif")},
        {"TeCheckBox2", "Selecting this option you allow\ra user to resize eBook window"},
        {"TeCheckBox1", "Selecting this option you make eBook\rrun in maximized window mode"},
        {"TeCheckBox3", "Selecting this option you allow\rcontext menu in eBook, therefore\rcopying of content and view of source of pages"},
        {"xwsize", "Width of eBook"},
        {"ywsize", "Height of eBook"},
        {"teButton3", "Icon may be only *.ico file type"},
        {"teButton5", "Create file list view of the folder"},
        {"teButton6", "Remove current file from the list"},
        {"tefxButton2", "Assign a start(home) page"},
        {"TeLabeledEdit1", "Enter/edit user name"},
        {"TeLabeledEdit2", "Enter/edit user password"},
        {"tefxButton3", "Add/Update current user"},
        {"tefxButton4", "Remove selected element"},
        {"tefxButton5", "Generate unique password"},
        {"TeLabeledEdit3", "Enter bookmark name that will be\rdisplayed on bookmark page of eBook"},
        {"TeComboBox1", "Select appropriate page or type in\rany external link in internet/intranet"},
        {"tefxButton6", "Add/Update current bookmark"},
        {"tefxButton7", "Remove selected element"},
        {"tefxButton17", "Compile eBook"},
        {"TeLabeledEdit6", "Password to access Orvane"},
        {"TeLabeledEdit4", "This is a unique branding number of current eBook."},
        {"tefxButton8", "Generate computer dependent branding number"},
        {"tefxButton9", "Generate unique random branding number"},
        {"tefxButton12", "Build Daruravor"},
        {"tefxButton10", "Add the current eBook branding number to\rbranding list in order to allow daruravor\rto rebrand this current eBook"},
        {"tefxButton11", "Remove branding number from the list"},
        {"TeCheckBox12", "Light brander only allows branding of predefined sets of tags \rthat are predefined in Quillbind"},
        {"tefxButton13", "Add tag"},
        {"tefxButton14", "Update tag"},
        {"tefxButton15", "Remove tag"},
        {"TeLabeledEdit5", "Edit current tag"},
        {"tefxButton18", "Previous tabsheet"},
        {"tefxButton19", "Next tabsheet"},
        {"TeSpeedButton1", "Launch just created eBook"},
        {"TeListBox1", "The list of files that will be compiled \rinto your ebook"},
        {"TeLabel1", "Current start (home) page"},
        {"tefxButton1", "Move Up"},
        {"teButton23", "Move Down"},
        {"tbRegister", "Enable/change <Home> button at eBook toolbar"},
        {"tbBack", "Enable/change <Back> button at eBook toolbar"},
        {"tbForward", "Enable/change <Forward> button at eBook toolbar"},
        {"tbRefresh", "Enable/change <Refresh> button at eBook toolbar"},
        {"tbStop", "Enable/change <Stop> button at eBook toolbar"},
        {"tbPrint", "Enable/change <Print> button at eBook toolbar"},
        {"tbSearch", "Enable/change <Search> button at eBook toolbar"},
        {"tbAbout", "Enable/change <About> button at eBook toolbar"},
        {"TeListBox4", "Branding number list, that defines eBooks\rthat can be branded by this brander"},
        {"TeListBox5", "Brander Tags (What to brand)"},
        {"TeListBox3", "Click an element to edit it"},
        {"TeListBox2", "Click an element to edit it"},
        {"tefxButton16", "Choose a level of compression"},
    };
    // The reference is to the static table and stays valid for the program's lifetime.
    return table;
}

}  // namespace quill::builder
