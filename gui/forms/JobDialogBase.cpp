/*
 * Builds the job editor: a listbook of six scrollable pages, each with a picture, and Save Job and
 * Cancel centred below. Each Build…Page method makes its page with NewPage and fills it with boxed
 * groups of controls. It then hands the page to AddPage, which lays it out, fits it and adds it to
 * the listbook; the order of those calls is the order of the pages. Connections binds every
 * handler from one table, and the destructor runs the same table to unbind them.
 */
#include "gui/forms/JobDialogBase.h"

#include <wx/imaglist.h>
#include <wx/settings.h>

#include "gui/ExactFolderPickerCtrl.h"
#include "gui/ShownClientSize.h"
#include "gui/forms/ListbookPages.h"

namespace {

// An explanatory text: no wrapping, in the forms' hint colour.
wxStaticText* Hint(wxWindow* parent, const wxString& text)
{
    // Wrap(-1) turns wrapping off, so the hint is one line as wide as its text; a caller that
    // wants wrapping calls Wrap again, as the filter boxes do.
    auto* hint = new wxStaticText(parent, wxID_ANY, text);
    hint->Wrap(-1);
    hint->SetForegroundColour(wxColour(128, 64, 64));
    return hint;
}

// A list of paths or actions: as wide as its page lets it be, whatever it
// holds; a longer row scrolls sideways.
wxListBox* ItemList(wxWindow* parent)
{
    // The best size of 100x150 keeps long rows from widening the list. wxLB_ALWAYS_SB shows the
    // vertical scroll bar even when every row fits, and wxLB_HSCROLL adds the sideways one.
    return new wxListBox(parent, wxID_ANY, wxDefaultPosition, wxSize(100, 150), 0, nullptr,
                         wxLB_SINGLE | wxLB_ALWAYS_SB | wxLB_HSCROLL);
}

// A list with its column of buttons beside it, inside `box`.
wxBoxSizer* ListWithButtons(wxStaticBoxSizer* box, wxListBox*& list, std::initializer_list<std::pair<wxButton**, const char*>> buttons)
{
    // The list and the buttons are children of the box's static box, not of the page. The list
    // comes back through `list`, and each button through its own pointer, stacked top to bottom in
    // the order given.
    wxWindow* parent = box->GetStaticBox();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* listColumn = new wxBoxSizer(wxVERTICAL);
    list = ItemList(parent);
    listColumn->Add(list, 1, wxEXPAND | wxALL, 5);
    // Proportion 1 gives the list all of the row's spare width; the button column, at 0, keeps
    // only its own width.
    row->Add(listColumn, 1, wxEXPAND, 5);
    auto* buttonColumn = new wxBoxSizer(wxVERTICAL);
    for (const auto& [button, label] : buttons) {
        *button = new wxButton(parent, wxID_ANY, label);
        buttonColumn->Add(*button, 0, wxALL, 5);
    }
    row->Add(buttonColumn, 0, wxEXPAND, 5);
    return row;
}

}  // namespace

// The parent, id, position and style given are not used: the dialog is always made with no parent,
// at the default position, resizable and with a minimise box.
JobDialogBase::JobDialogBase(wxWindow*, wxWindowID, const wxString& title, const wxPoint&, const wxSize& size, long)
    : wxDialog(nullptr, wxID_ANY, title, wxDefaultPosition, size,
               wxDEFAULT_DIALOG_STYLE | wxMINIMIZE_BOX | wxRESIZE_BORDER)
{
    // The window can be made no smaller than 823x445.
    SetSizeHints(wxSize(823, 445), wxDefaultSize);
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    m_listbook = new wxListbook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    // The image list holds 48x48 pictures with masks and starts with room for one. AssignImageList
    // makes the listbook its owner, so the listbook deletes it.
    m_listbook->AssignImageList(new wxImageList(48, 48, true, 1));

    // The pages appear in the order of these calls. Every control must exist before Connections
    // runs below, because its table reads these member pointers.
    BuildBasicsPage();
    BuildSchedulesPage();
    BuildActionsPage();
    BuildFiltersPage();
    BuildOptionsPage();
    BuildLocationsPage();
    dialogSizer->Add(m_listbook, 1, wxEXPAND | wxALL, 5);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    m_saveJobButton = new wxButton(this, wxID_ANY, "Save Job");
    buttonRow->Add(m_saveJobButton, 0, wxALL, 5);
    m_cancelButton = new wxButton(this, wxID_ANY, "Cancel");
    buttonRow->Add(m_cancelButton, 0, wxALL, 5);
    // The button row keeps its own width and is centred under the listbook.
    dialogSizer->Add(buttonRow, 0, wxALIGN_CENTER, 5);

    SetSizer(dialogSizer);
    // The form's size is its client area's, whatever the toolkit takes the
    // window manager's decorations for.
    SetClientSize(size);
    Layout();
    // These run only after the client size is set and the form is laid out. Centre comes after
    // them, so the dialog is centred at its final size.
    MakeRoomForEveryPage(this, m_listbook);
    MakeRoomForLargestPage(this, m_listbook);
    KeepClientSizeWhenShown(*this);
    Centre(wxBOTH);
    // This must come last: Connect is called through every pointer in the table, so each control
    // has to be built by now.
    Connections(true);
}

JobDialogBase::~JobDialogBase()
{
    // The same table with false disconnects each handler with the arguments it was connected with,
    // before the base destructor destroys the controls.
    Connections(false);
}

wxScrolledWindow* JobDialogBase::NewPage()
{
    // The page scrolls vertically only. The rate of 5 pixels a step is what makes it scroll at
    // all, since a rate of 0 turns scrolling off.
    auto* page = new wxScrolledWindow(m_listbook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
    page->SetScrollRate(5, 5);
    return page;
}

void JobDialogBase::AddPage(wxScrolledWindow* page, wxSizer* sizer, const wxString& label, bool selected,
                            const wxString& iconName)
{
    // The sizer is set and laid out before Fit, which makes the page the sizer's minimum size. The
    // picture named by iconName and the selected flag are passed on to AddPageWithPicture.
    page->SetSizer(sizer);
    page->Layout();
    sizer->Fit(page);
    AddPageWithPicture(m_listbook, page, label, selected, iconName);
}

void JobDialogBase::BuildBasicsPage()
{
    m_basicsPage = NewPage();
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);

    auto* titleBox = new wxStaticBoxSizer(new wxStaticBox(m_basicsPage, wxID_ANY, "Job Title"), wxHORIZONTAL);
    // A best width of 500 with the default height; the box gives the field all of its spare width.
    m_titleText = new wxTextCtrl(titleBox->GetStaticBox(), wxID_ANY, wxString(), wxDefaultPosition,
                                 wxSize(500, -1), wxTE_CENTRE);
    // The background is set to the system's window colour.
    m_titleText->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    titleBox->Add(m_titleText, 1, wxALL, 5);
    pageSizer->Add(titleBox, 0, wxEXPAND | wxALL, 5);

    auto* descriptionBox =
        new wxStaticBoxSizer(new wxStaticBox(m_basicsPage, wxID_ANY, "Job Description"), wxVERTICAL);
    // The description starts at 500x200 and expands to fill its box.
    m_descriptionText = new wxTextCtrl(descriptionBox->GetStaticBox(), wxID_ANY, wxString(), wxDefaultPosition,
                                       wxSize(500, 200), wxTE_MULTILINE);
    descriptionBox->Add(m_descriptionText, 1, wxEXPAND | wxALL, 5);
    pageSizer->Add(descriptionBox, 0, wxEXPAND | wxALL, 5);

    auto* typeBox = new wxStaticBoxSizer(new wxStaticBox(m_basicsPage, wxID_ANY, "Data Type"), wxHORIZONTAL);
    wxWindow* typeParent = typeBox->GetStaticBox();
    m_dataTypeLabel = Hint(typeParent, "Type of data to backup:");
    typeBox->Add(m_dataTypeLabel, 0, wxALL, 9);
    auto* types = new wxBoxSizer(wxHORIZONTAL);
    m_audioVideoCheck = new wxCheckBox(typeParent, wxID_ANY, "Audio/Video");
    types->Add(m_audioVideoCheck, 0, wxALL, 5);
    // Stretch spacers between the check boxes spread the three of them across the box's width.
    types->Add(0, 0, 1, wxEXPAND | wxALL, 5);
    m_documentsCheck = new wxCheckBox(typeParent, wxID_ANY, "Documents");
    types->Add(m_documentsCheck, 0, wxALL, 5);
    types->Add(0, 0, 1, wxEXPAND, 5);
    m_otherCheck = new wxCheckBox(typeParent, wxID_ANY, "Other");
    types->Add(m_otherCheck, 0, wxALL, 5);
    typeBox->Add(types, 1, wxEXPAND | wxALL, 5);
    pageSizer->Add(typeBox, 0, wxEXPAND | wxALL, 5);

    AddPage(m_basicsPage, pageSizer, "Basics", false, "Basics.bmp");
}

void JobDialogBase::BuildSchedulesPage()
{
    m_schedulesPage = NewPage();
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);

    auto* copyBox =
        new wxStaticBoxSizer(new wxStaticBox(m_schedulesPage, wxID_ANY, "Copy Schedules"), wxHORIZONTAL);
    // Proportion 1 in the horizontal box stretches the button to the box's full width.
    m_copySchedulesButton = new wxButton(copyBox->GetStaticBox(), wxID_ANY, "Copy Schedules");
    copyBox->Add(m_copySchedulesButton, 1, wxALL, 5);
    pageSizer->Add(copyBox, 0, wxEXPAND | wxALL, 5);

    auto* listRow = new wxBoxSizer(wxHORIZONTAL);
    // Left empty here. With proportion 1 it takes all of the row's spare width, while the button
    // column keeps its own.
    m_schedulesListSizer = new wxBoxSizer(wxVERTICAL);
    listRow->Add(m_schedulesListSizer, 1, wxEXPAND, 5);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    // These buttons are children of the page itself, not of a static box; wxEXPAND makes each as
    // wide as the widest of the three.
    m_addScheduleButton = new wxButton(m_schedulesPage, wxID_ANY, "Add");
    buttons->Add(m_addScheduleButton, 0, wxEXPAND | wxALL, 5);
    m_editScheduleButton = new wxButton(m_schedulesPage, wxID_ANY, "Edit");
    buttons->Add(m_editScheduleButton, 0, wxEXPAND | wxALL, 5);
    m_deleteScheduleButton = new wxButton(m_schedulesPage, wxID_ANY, "Delete");
    buttons->Add(m_deleteScheduleButton, 0, wxEXPAND | wxALL, 5);
    listRow->Add(buttons, 0, wxEXPAND | wxALL, 4);
    pageSizer->Add(listRow, 1, wxEXPAND | wxALL, 5);

    AddPage(m_schedulesPage, pageSizer, "Schedules", false, "Schedules.bmp");
}

void JobDialogBase::BuildActionsPage()
{
    m_actionsPage = NewPage();
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);

    auto* preBox =
        new wxStaticBoxSizer(new wxStaticBox(m_actionsPage, wxID_ANY, "Pre-Backup Actions"), wxHORIZONTAL);
    // The pre- and post-backup boxes keep their own height (proportion 0) with a margin of 10, and
    // each list takes its box's spare width.
    preBox->Add(ListWithButtons(preBox, m_preBackupActionsList,
                                {{&m_addPreBackupActionButton, "Add"},
                                 {&m_editPreBackupActionButton, "Edit"},
                                 {&m_deletePreBackupActionButton, "Delete"}}),
                1, wxEXPAND, 0);
    pageSizer->Add(preBox, 0, wxEXPAND | wxALL, 10);

    auto* postBox =
        new wxStaticBoxSizer(new wxStaticBox(m_actionsPage, wxID_ANY, "Post-Backup Actions"), wxHORIZONTAL);
    postBox->Add(ListWithButtons(postBox, m_postBackupActionsList,
                                 {{&m_addPostBackupActionButton, "Add"},
                                  {&m_editPostBackupActionButton, "Edit"},
                                  {&m_deletePostBackupActionButton, "Delete"}}),
                 1, wxEXPAND, 0);
    pageSizer->Add(postBox, 0, wxEXPAND | wxALL, 10);

    AddPage(m_actionsPage, pageSizer, "Pre/Post Backup Actions", false, "Pre-PostBackupAction.bmp");
}

void JobDialogBase::BuildFiltersPage()
{
    m_filtersPage = NewPage();
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    // Builds one labelled box holding a hint and a one-line field, and appends it to pageSizer, so
    // the order of the calls below is the order on the page. The new controls come back through
    // hintText and text.
    const auto extensionBox = [&](const wxString& label, const wxString& hint, wxStaticText*& hintText,
                                  wxTextCtrl*& text) {
        auto* box = new wxStaticBoxSizer(new wxStaticBox(m_filtersPage, wxID_ANY, label), wxVERTICAL);
        hintText = Hint(box->GetStaticBox(), hint);
        // Wider than the page in most desktop fonts: it wraps instead of
        // being cut at the page's edge.
        hintText->Wrap(560);
        box->Add(hintText, 0, wxALL, 5);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        text = new wxTextCtrl(box->GetStaticBox(), wxID_ANY, wxString());
        // Proportion 1 in the horizontal row makes the field fill the box's width.
        row->Add(text, 1, wxALL, 5);
        box->Add(row, 1, wxEXPAND, 5);
        pageSizer->Add(box, 0, wxEXPAND | wxALL, 10);
    };
    extensionBox("Include File Filters",
                 "Include only files of a particular file extension( i.e. *.mp4, *.bin, *.exe), separate each "
                 "entension by a comma.",
                 m_includeFilterLabel, m_includeFilterText);
    // A horizontal rule between the include box and the exclude box.
    m_filtersLine = new wxStaticLine(m_filtersPage, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    pageSizer->Add(m_filtersLine, 0, wxEXPAND | wxALL, 5);
    extensionBox("Exclude File Filters",
                 "Exclude only files of a particular file extension( i.e. *.mp4, *.bin, *.exe), separate each "
                 "entension by a comma.",
                 m_excludeFilterLabel, m_excludeFilterText);

    // This box and the folders' box both have proportion 1, so they share the page's spare height
    // equally.
    auto* filesBox = new wxStaticBoxSizer(new wxStaticBox(m_filtersPage, wxID_ANY, "Excluded Files"), wxVERTICAL);
    m_excludedFilesLabel = Hint(filesBox->GetStaticBox(), "Exclude only specific files. Include all other files.");
    filesBox->Add(m_excludedFilesLabel, 0, wxALL, 5);
    filesBox->Add(ListWithButtons(filesBox, m_excludedFilesList,
                                  {{&m_addFileButton, "Add File"},
                                   {&m_deleteFileButton, "Delete File"},
                                   {&m_deleteAllFilesButton, "Delete All"}}),
                  1, wxEXPAND, 5);
    pageSizer->Add(filesBox, 1, wxEXPAND | wxALL, 10);

    auto* foldersBox =
        new wxStaticBoxSizer(new wxStaticBox(m_filtersPage, wxID_ANY, "Excluded Folders"), wxVERTICAL);
    m_excludedFoldersLabel =
        Hint(foldersBox->GetStaticBox(), "Exclude only specific folders. Include all other folders.");
    foldersBox->Add(m_excludedFoldersLabel, 0, wxALL, 5);
    foldersBox->Add(ListWithButtons(foldersBox, m_excludedFoldersList,
                                    {{&m_addFolderButton, "Add Folder"},
                                     {&m_deleteFolderButton, "Delete Folder"},
                                     {&m_deleteAllFoldersButton, "Delete All"}}),
                    1, wxEXPAND, 5);
    pageSizer->Add(foldersBox, 1, wxEXPAND | wxALL, 10);

    AddPage(m_filtersPage, pageSizer, "Filters", false, "Excludes.bmp");
}

void JobDialogBase::BuildOptionsPage()
{
    m_optionsPage = NewPage();
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);

    auto* comparisonBox =
        new wxStaticBoxSizer(new wxStaticBox(m_optionsPage, wxID_ANY, "File Comparisons"), wxVERTICAL);
    wxWindow* comparisonParent = comparisonBox->GetStaticBox();
    m_comparisonLabel = Hint(comparisonParent, "Select a method to compare files with.");
    comparisonBox->Add(m_comparisonLabel, 0, wxALL, 5);
    auto* checks = new wxBoxSizer(wxHORIZONTAL);
    // Three independent check boxes, not radio buttons: any number can be ticked at once, and each
    // has its own handler in Connections.
    m_byteByByteCheck = new wxCheckBox(comparisonParent, wxID_ANY, "Byte-By-Byte Comparison ( Recommended )");
    checks->Add(m_byteByByteCheck, 0, wxALL, 5);
    m_sha1Check = new wxCheckBox(comparisonParent, wxID_ANY, "SHA1 Hash");
    checks->Add(m_sha1Check, 0, wxALL, 5);
    m_crcCheck = new wxCheckBox(comparisonParent, wxID_ANY, "CRC Checksum");
    checks->Add(m_crcCheck, 0, wxALL, 5);
    auto* checksColumn = new wxBoxSizer(wxVERTICAL);
    checksColumn->Add(checks, 1, wxEXPAND, 5);
    comparisonBox->Add(checksColumn, 1, wxEXPAND, 5);
    pageSizer->Add(comparisonBox, 0, wxEXPAND | wxALL, 10);

    auto* compressionBox =
        new wxStaticBoxSizer(new wxStaticBox(m_optionsPage, wxID_ANY, "Backup Compression"), wxVERTICAL);
    wxWindow* compressionParent = compressionBox->GetStaticBox();
    m_compressionLabel = Hint(compressionParent, "All Backups are compressed. Select a backup compression level.");
    compressionBox->Add(m_compressionLabel, 0, wxALL, 5);
    auto* sliderRow = new wxBoxSizer(wxHORIZONTAL);
    m_higherSpeedLabel = new wxStaticText(compressionParent, wxID_ANY, "Higher Speed");
    m_higherSpeedLabel->Wrap(-1);
    sliderRow->Add(m_higherSpeedLabel, 0, wxALL, 17);
    // The slider holds a value from 1 to 9 and starts at 1, the Higher Speed end. wxSL_AUTOTICKS
    // puts a tick at every value, and wxSL_BOTH shows the ticks on both sides.
    m_compressionSlider = new wxSlider(compressionParent, wxID_ANY, 1, 1, 9, wxDefaultPosition, wxDefaultSize,
                                       wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_BOTH);
    sliderRow->Add(m_compressionSlider, 1, wxALL, 5);
    m_higherCompressionLabel = new wxStaticText(compressionParent, wxID_ANY, "Higher Compression");
    m_higherCompressionLabel->Wrap(-1);
    sliderRow->Add(m_higherCompressionLabel, 0, wxALL, 17);
    compressionBox->Add(sliderRow, 0, wxEXPAND, 5);
    pageSizer->Add(compressionBox, 0, wxEXPAND | wxALL, 10);

    // Options is the only page added with selected set to true.
    AddPage(m_optionsPage, pageSizer, "Options", true, "Options.bmp");
}

void JobDialogBase::BuildLocationsPage()
{
    m_locationsPage = NewPage();
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    // wxDIRP_USE_TEXTCTRL adds an editable path field beside the button, and wxDIRP_SMALL makes
    // the button small; both pickers get these flags.
    const long pickerStyle = wxDIRP_USE_TEXTCTRL | wxDIRP_SMALL;

    auto* sourceBox = new wxStaticBoxSizer(new wxStaticBox(m_locationsPage, wxID_ANY, "Sources"), wxVERTICAL);
    wxWindow* sourceParent = sourceBox->GetStaticBox();
    m_sourceLabel = Hint(sourceParent, "Provide a backup source.");
    // The hints go once their fields are filled in; the fields stay where they are.
    sourceBox->Add(m_sourceLabel, 0, wxALL | wxRESERVE_SPACE_EVEN_IF_HIDDEN, 5);
    auto* sourceGrid = new wxFlexGridSizer(1, 2, 0, 0);
    // A grid of one row and two columns whose first column grows, so the picker placed in it takes
    // the box's full width.
    sourceGrid->AddGrowableCol(0);
    sourceGrid->AddGrowableRow(0);
    sourceGrid->SetFlexibleDirection(wxHORIZONTAL);
    sourceGrid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    // Only the source picker adds wxDIRP_DIR_MUST_EXIST.
    m_sourcePicker = new ExactFolderPickerCtrl(sourceParent, "Select a folder", pickerStyle | wxDIRP_DIR_MUST_EXIST);
    sourceGrid->Add(m_sourcePicker, 1, wxEXPAND | wxALL, 5);
    sourceBox->Add(sourceGrid, 1, wxEXPAND, 10);
    auto* lockedRow = new wxBoxSizer(wxVERTICAL);
    m_openLockedFilesCheck = new wxCheckBox(sourceParent, wxID_ANY, "Backup Open/Locked Files");
    lockedRow->Add(m_openLockedFilesCheck, 0, wxALL, 5);
    sourceBox->Add(lockedRow, 0, wxEXPAND, 5);
    pageSizer->Add(sourceBox, 0, wxEXPAND | wxALL, 10);

    auto* destinationBox =
        new wxStaticBoxSizer(new wxStaticBox(m_locationsPage, wxID_ANY, "Destination"), wxVERTICAL);
    wxWindow* destinationParent = destinationBox->GetStaticBox();
    m_destinationLabel = Hint(destinationParent, "Provide a backup destination.");
    destinationBox->Add(m_destinationLabel, 0, wxALL | wxRESERVE_SPACE_EVEN_IF_HIDDEN, 5);
    // Zero rows means the grid adds rows as items are added.
    auto* destinationGrid = new wxFlexGridSizer(0, 2, 0, 0);
    destinationGrid->AddGrowableCol(0);
    destinationGrid->SetFlexibleDirection(wxBOTH);
    destinationGrid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    // The editor offers to make a destination that does not exist yet.
    m_destinationPicker = new ExactFolderPickerCtrl(destinationParent, "Select a backup folder location:", pickerStyle);
    destinationGrid->Add(m_destinationPicker, 1, wxEXPAND | wxALL, 5);
    // In line with its hint, as the source's picker.
    destinationBox->Add(destinationGrid, 1, wxEXPAND, 5);
    pageSizer->Add(destinationBox, 0, wxEXPAND | wxALL, 10);

    AddPage(m_locationsPage, pageSizer, "Locations", false, "Locations.bmp");
}

void JobDialogBase::Connections(bool connect)
{
    // One entry per handler: the control that sends the event, the event type, and the handler
    // cast to wxObjectEventFunction.
    struct Connection {
        wxEvtHandler* source;
        wxEventType type;
        wxObjectEventFunction handler;
    };
    // Both runs build the table from the current member pointers, so disconnecting reaches the
    // same sources that were connected. The three data type checks share OnDataTypeChecked. The
    // filters and locations pages have update handlers of their own besides the dialog's.
    const Connection connections[] = {
        {this, wxEVT_UPDATE_UI, wxUpdateUIEventHandler(JobDialogBase::OnUpdateUI)},
        {m_listbook, wxEVT_LISTBOOK_PAGE_CHANGING, wxBookCtrlEventHandler(JobDialogBase::OnListbookPageChanging)},
        {m_audioVideoCheck, wxEVT_CHECKBOX, wxCommandEventHandler(JobDialogBase::OnDataTypeChecked)},
        {m_documentsCheck, wxEVT_CHECKBOX, wxCommandEventHandler(JobDialogBase::OnDataTypeChecked)},
        {m_otherCheck, wxEVT_CHECKBOX, wxCommandEventHandler(JobDialogBase::OnDataTypeChecked)},
        {m_copySchedulesButton, wxEVT_BUTTON, wxCommandEventHandler(JobDialogBase::OnCopySchedules)},
        {m_addScheduleButton, wxEVT_BUTTON, wxCommandEventHandler(JobDialogBase::OnAddSchedule)},
        {m_editScheduleButton, wxEVT_BUTTON, wxCommandEventHandler(JobDialogBase::OnEditSchedule)},
        {m_deleteScheduleButton, wxEVT_BUTTON, wxCommandEventHandler(JobDialogBase::OnDeleteSchedule)},
        {m_addPreBackupActionButton, wxEVT_BUTTON, wxCommandEventHandler(JobDialogBase::OnAddPreBackupAction)},
        {m_editPreBackupActionButton, wxEVT_BUTTON, wxCommandEventHandler(JobDialogBase::OnEditPreBackupAction)},
        {m_deletePreBackupActionButton, wxEVT_BUTTON, wxCommandEventHandler(JobDialogBase::OnDeletePreBackupAction)},
        {m_addPostBackupActionButton, wxEVT_BUTTON, wxCommandEventHandler(JobDialogBase::OnAddPostBackupAction)},
        {m_editPostBackupActionButton, wxEVT_BUTTON, wxCommandEventHandler(JobDialogBase::OnEditPostBackupAction)},
        {m_deletePostBackupActionButton, wxEVT_BUTTON,
         wxCommandEventHandler(JobDialogBase::OnDeletePostBackupAction)},
        {m_filtersPage, wxEVT_UPDATE_UI, wxUpdateUIEventHandler(JobDialogBase::OnFiltersPageUpdateUI)},
        {m_addFileButton, wxEVT_BUTTON, wxCommandEventHandler(JobDialogBase::OnAddFile)},
        {m_deleteFileButton, wxEVT_BUTTON, wxCommandEventHandler(JobDialogBase::OnDeleteFile)},
        {m_deleteAllFilesButton, wxEVT_BUTTON, wxCommandEventHandler(JobDialogBase::OnDeleteAllFiles)},
        {m_addFolderButton, wxEVT_BUTTON, wxCommandEventHandler(JobDialogBase::OnAddFolder)},
        {m_deleteFolderButton, wxEVT_BUTTON, wxCommandEventHandler(JobDialogBase::OnDeleteFolder)},
        {m_deleteAllFoldersButton, wxEVT_BUTTON, wxCommandEventHandler(JobDialogBase::OnDeleteAllFolders)},
        {m_byteByByteCheck, wxEVT_CHECKBOX, wxCommandEventHandler(JobDialogBase::OnByteByByteChecked)},
        {m_sha1Check, wxEVT_CHECKBOX, wxCommandEventHandler(JobDialogBase::OnSha1Checked)},
        {m_crcCheck, wxEVT_CHECKBOX, wxCommandEventHandler(JobDialogBase::OnCrcChecked)},
        {m_locationsPage, wxEVT_UPDATE_UI, wxUpdateUIEventHandler(JobDialogBase::OnLocationsPageUpdateUI)},
        {m_saveJobButton, wxEVT_BUTTON, wxCommandEventHandler(JobDialogBase::OnSaveJob)},
        {m_cancelButton, wxEVT_BUTTON, wxCommandEventHandler(JobDialogBase::OnCancel)},
    };
    // Every entry uses this as the sink and no user data. Disconnect matches on type, function,
    // user data and sink, so both branches must pass the same values.
    for (const Connection& connection : connections) {
        if (connect)
            connection.source->Connect(connection.type, connection.handler, nullptr, this);
        else
            connection.source->Disconnect(connection.type, connection.handler, nullptr, this);
    }
}
