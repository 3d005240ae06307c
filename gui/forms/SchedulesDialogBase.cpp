/*
 * Builds the schedule editor: a listbook with a Basics page and three kind pages, then Save and
 * Cancel, then the event connections. One builder makes all three kind pages. It writes each new
 * control through a KindPageFields bundle of references, so the bundle passed in decides whether
 * the Full, Incremental or Differential members get filled. Small helpers make the radio rows,
 * plain rows and empty picker boxes that the builder repeats. The order of steps is fixed: every
 * page must exist before ConnectEvents dereferences those members, and the destructor's
 * DisconnectEvents removes the same list of connections.
 */
#include "gui/forms/SchedulesDialogBase.h"

#include <wx/imaglist.h>

#include "gui/forms/ListbookPages.h"

SchedulesDialogBase::SchedulesDialogBase(wxWindow* parent, wxWindowID id, const wxString& title,
                                         const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    // Leaves the dialog without a least or greatest size of its own.
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    m_listbook = new wxListbook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLB_DEFAULT);
    // Assign, unlike Set, gives ownership of the 48 by 48 masked image list to the listbook, which
    // deletes it along with itself.
    m_listbook->AssignImageList(new wxImageList(48, 48, true));

    // Pages enter the listbook in the order built here. Basics comes first and passes true for its
    // selection flag; the kind pages pass false.
    BuildBasicsPage();
    // Each ...Fields() call returns references to one member set, so this call fills m_fullPage,
    // m_fullEnableCheck and the rest of the Full set. Only the Full page leaves out wxHSCROLL.
    BuildKindPage(fullFields(), "Full Backups", wxVSCROLL, "CreateFull.bmp");
    BuildKindPage(incrementalFields(), "Incremental Backups", wxHSCROLL | wxVSCROLL, "CreateIncremental.bmp");
    BuildKindPage(differentialFields(), "Differential Backups", wxHSCROLL | wxVSCROLL, "CreateDifferential.bmp");

    dialogSizer->Add(m_listbook, 1, wxALL | wxEXPAND, 5);
    m_buttonSizer = new wxStdDialogButtonSizer();
    m_buttonSizerSave = new wxButton(this, wxID_SAVE);
    m_buttonSizer->AddButton(m_buttonSizerSave);
    m_buttonSizerCancel = new wxButton(this, wxID_CANCEL);
    m_buttonSizer->AddButton(m_buttonSizerCancel);
    m_buttonSizer->Realize();
    dialogSizer->Add(m_buttonSizer, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    SetSizer(dialogSizer);
    Layout();
    MakeRoomForEveryPage(this, m_listbook);
    Centre(wxBOTH);
    // Must follow all page building: until then m_fullPage and every check box it connects are
    // still nullptr.
    ConnectEvents();
}

SchedulesDialogBase::~SchedulesDialogBase()
{
    // Runs before the base wxDialog destructor destroys the child windows, so every control
    // disconnected here still exists.
    DisconnectEvents();
}

void SchedulesDialogBase::BuildBasicsPage()
{
    // The page's parent is the listbook. A scroll rate of 5 pixels lets the page scroll when its
    // content outgrows the room it is given.
    m_basicsPage = new wxScrolledWindow(m_listbook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
    m_basicsPage->SetScrollRate(5, 5);
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    auto* titleBox = new wxStaticBoxSizer(new wxStaticBox(m_basicsPage, wxID_ANY, "Schedule Title"), wxHORIZONTAL);
    // Created as a child of the static box, not of the page, because the box sizer lays its
    // controls out inside that box.
    m_titleText = new wxTextCtrl(titleBox->GetStaticBox(), wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_CENTRE);
    titleBox->Add(m_titleText, 1, wxALL | wxEXPAND, 10);
    pageSizer->Add(titleBox, 0, wxALL | wxEXPAND, 5);
    // This spacer and the description box both have proportion 1, so spare height is split between
    // them while the title box keeps its natural height.
    pageSizer->Add(0, 0, 1, wxEXPAND, 5);
    auto* descriptionBox =
        new wxStaticBoxSizer(new wxStaticBox(m_basicsPage, wxID_ANY, "Schedule Description"), wxHORIZONTAL);
    m_descriptionText = new wxTextCtrl(descriptionBox->GetStaticBox(), wxID_ANY, wxString(), wxDefaultPosition,
                                       wxDefaultSize, wxTE_MULTILINE);
    descriptionBox->Add(m_descriptionText, 1, wxALL | wxEXPAND, 10);
    pageSizer->Add(descriptionBox, 1, wxALL | wxEXPAND, 5);
    m_basicsPage->SetSizer(pageSizer);
    m_basicsPage->Layout();
    // Fit sets the page's size to the least size its sizer needs, before the page goes into the
    // listbook.
    pageSizer->Fit(m_basicsPage);
    AddPageWithPicture(m_listbook, m_basicsPage, "Basics", true, "Basics.bmp");
}

namespace {

// A one-row radio box of `choices`, "Once" or the first choice selected.
wxRadioBox* MakeRadio(wxWindow* parent, const wxArrayString& choices)
{
    // wxRA_SPECIFY_ROWS makes the 1 a number of rows, so all choices lie side by side: 2 columns
    // for the frequencies, 7 for the days.
    auto* radio = new wxRadioBox(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, choices, 1,
                                 wxRA_SPECIFY_ROWS);
    // Index 0 is Once in a frequency box and Sun in the day box.
    radio->SetSelection(0);
    return radio;
}

// A radio box centred in a row of its own between two stretch spacers.
wxBoxSizer* CentredRow(wxWindow* control)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(0, 0, 1, wxEXPAND, 5);
    row->Add(control, 0, wxALL, 5);
    row->Add(0, 0, 1, wxEXPAND, 5);
    return row;
}

// Holds one control at the row's left with a 5-pixel border and no stretch; each group uses it for
// its mode check box.
wxBoxSizer* Row(wxWindow* control)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(control, 0, wxALL, 5);
    return row;
}

// The new box is a child of the group's own static box, so it is drawn as a frame inside the
// group. Nothing is put in it here; the caller keeps the sizer in the matching fields member.
wxStaticBoxSizer* PickerSlot(wxStaticBox* group)
{
    return new wxStaticBoxSizer(new wxStaticBox(group, wxID_ANY, wxString()), wxHORIZONTAL);
}

}  // namespace

// fields is a copy, but its members are references, so every assignment through it sets the
// dialog's own pointer members.
void SchedulesDialogBase::BuildKindPage(KindPageFields fields, const wxString& label, long scrollStyle,
                                        const wxString& iconName)
{
    const char* frequencyLabels[] = {"Once", "Repeat"};
    // The counts 2 and 7 must equal the lengths of the label arrays, because the constructor reads
    // that many pointers from them.
    const wxArrayString frequencies(2, frequencyLabels);
    const char* dayLabels[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const wxArrayString days(7, dayLabels);

    // Writes through the reference, e.g. into m_incrementalPage when incrementalFields() was
    // passed. The local alias below only shortens the code.
    fields.page = new wxScrolledWindow(m_listbook, wxID_ANY, wxDefaultPosition, wxDefaultSize, scrollStyle);
    wxScrolledWindow* page = fields.page;
    page->SetScrollRate(5, 5);
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    auto* groups = new wxBoxSizer(wxVERTICAL);

    auto* enableGroup = new wxStaticBoxSizer(new wxStaticBox(page, wxID_ANY, "Enable/Disable"), wxHORIZONTAL);
    fields.enableCheck = new wxCheckBox(enableGroup->GetStaticBox(), wxID_ANY, "Enable");
    enableGroup->Add(fields.enableCheck, 0, wxALL, 5);
    groups->Add(enableGroup, 0, wxALL | wxEXPAND, 5);

    // The three mode groups have no title; the check box at the top of each names it.
    auto* everyDayGroup = new wxStaticBoxSizer(new wxStaticBox(page, wxID_ANY, wxString()), wxVERTICAL);
    wxStaticBox* everyDayBox = everyDayGroup->GetStaticBox();
    fields.everyDayCheck =
        new wxCheckBox(everyDayBox, wxID_ANY, "Every day, once or repeatedly after an interval.");
    everyDayGroup->Add(Row(fields.everyDayCheck), 0, wxEXPAND, 5);
    fields.everyDayFrequencyRadio = MakeRadio(everyDayBox, frequencies);
    everyDayGroup->Add(CentredRow(fields.everyDayFrequencyRadio), 0, wxEXPAND, 5);
    fields.everyDayPickerSizer = PickerSlot(everyDayBox);
    everyDayGroup->Add(fields.everyDayPickerSizer, 0, wxALL | wxALIGN_CENTER, 5);
    groups->Add(everyDayGroup, 0, wxALL | wxEXPAND, 5);

    auto* certainGroup = new wxStaticBoxSizer(new wxStaticBox(page, wxID_ANY, wxString()), wxVERTICAL);
    wxStaticBox* certainBox = certainGroup->GetStaticBox();
    fields.certainDaysCheck =
        new wxCheckBox(certainBox, wxID_ANY, "Certain days, once or repeatedly after an interval.");
    certainGroup->Add(Row(fields.certainDaysCheck), 0, wxEXPAND, 5);
    auto* dayRow = new wxBoxSizer(wxHORIZONTAL);
    dayRow->Add(0, 0, 1, wxEXPAND, 5);
    // Addresses of the seven referenced members, in the same Sunday-first order as dayLabels, so
    // index 0 pairs the Sun label with sundayCheck. The loop bound 7 must match both arrays.
    wxCheckBox** const dayChecks[] = {&fields.sundayCheck, &fields.mondayCheck, &fields.tuesdayCheck,
                                       &fields.wednesdayCheck, &fields.thursdayCheck, &fields.fridayCheck,
                                       &fields.saturdayCheck};
    for (int day = 0; day < 7; ++day) {
        *dayChecks[day] = new wxCheckBox(certainBox, wxID_ANY, dayLabels[day]);
        dayRow->Add(*dayChecks[day], 0, wxALL, 5);
    }
    dayRow->Add(0, 0, 1, wxEXPAND, 5);
    certainGroup->Add(dayRow, 0, wxEXPAND, 5);
    // Unlike in the every-day group, the frequency row and picker slot sit in a column of their
    // own, where the radio row has proportion 1.
    auto* certainFrequency = new wxBoxSizer(wxVERTICAL);
    fields.certainDaysFrequencyRadio = MakeRadio(certainBox, frequencies);
    certainFrequency->Add(CentredRow(fields.certainDaysFrequencyRadio), 1, wxEXPAND, 5);
    fields.certainDaysPickerSizer = PickerSlot(certainBox);
    certainFrequency->Add(fields.certainDaysPickerSizer, 0, wxALL | wxALIGN_CENTER, 5);
    certainGroup->Add(certainFrequency, 0, wxEXPAND, 5);
    groups->Add(certainGroup, 0, wxALL | wxEXPAND, 5);

    auto* weekGroup = new wxStaticBoxSizer(new wxStaticBox(page, wxID_ANY, wxString()), wxVERTICAL);
    // A least height of 280 pixels for the once-a-week group, whatever its contents need.
    weekGroup->SetMinSize(wxSize(-1, 280));
    wxStaticBox* weekBox = weekGroup->GetStaticBox();
    fields.onceAWeekCheck = new wxCheckBox(weekBox, wxID_ANY, "Once a week.");
    weekGroup->Add(Row(fields.onceAWeekCheck), 0, wxEXPAND, 5);
    fields.onceAWeekDayRadio = MakeRadio(weekBox, days);
    weekGroup->Add(CentredRow(fields.onceAWeekDayRadio), 0, wxEXPAND, 5);
    fields.onceAWeekFrequencyRadio = MakeRadio(weekBox, frequencies);
    weekGroup->Add(CentredRow(fields.onceAWeekFrequencyRadio), 0, wxEXPAND, 5);
    fields.onceAWeekPickerSizer = PickerSlot(weekBox);
    weekGroup->Add(fields.onceAWeekPickerSizer, 0, wxALL | wxALIGN_CENTER, 5);
    groups->Add(weekGroup, 0, wxALL | wxEXPAND, 5);

    // Proportion 1 lets the stack of groups take the page's spare height.
    pageSizer->Add(groups, 1, wxEXPAND, 5);
    page->SetSizer(pageSizer);
    page->Layout();
    pageSizer->Fit(page);
    AddPageWithPicture(m_listbook, page, label, false, iconName);
}

// Every source other than the dialog itself gets this dialog as the fourth argument. The handler
// then runs on the dialog, not on the control that sent the event.
void SchedulesDialogBase::ConnectEvents()
{
    // Update-UI events are sent to windows during idle time, so this handler and the three page
    // handlers below are called again and again, not once.
    Connect(wxEVT_UPDATE_UI, wxUpdateUIEventHandler(SchedulesDialogBase::OnUpdateUI));
    m_fullPage->Connect(wxEVT_UPDATE_UI, wxUpdateUIEventHandler(SchedulesDialogBase::OnFullPageUpdateUI), nullptr, this);
    m_fullEnableCheck->Connect(wxEVT_CHECKBOX, wxCommandEventHandler(SchedulesDialogBase::OnFullEnableChecked), nullptr, this);
    m_fullEveryDayCheck->Connect(wxEVT_CHECKBOX, wxCommandEventHandler(SchedulesDialogBase::OnFullEveryDayChecked), nullptr, this);
    m_fullCertainDaysCheck->Connect(wxEVT_CHECKBOX, wxCommandEventHandler(SchedulesDialogBase::OnFullCertainDaysChecked), nullptr, this);
    m_fullOnceAWeekCheck->Connect(wxEVT_CHECKBOX, wxCommandEventHandler(SchedulesDialogBase::OnFullOnceAWeekChecked), nullptr, this);
    m_incrementalPage->Connect(wxEVT_UPDATE_UI, wxUpdateUIEventHandler(SchedulesDialogBase::OnIncrementalPageUpdateUI), nullptr, this);
    m_incrementalEnableCheck->Connect(wxEVT_CHECKBOX, wxCommandEventHandler(SchedulesDialogBase::OnIncrementalEnableChecked), nullptr, this);
    m_incrementalEveryDayCheck->Connect(wxEVT_CHECKBOX, wxCommandEventHandler(SchedulesDialogBase::OnIncrementalEveryDayChecked), nullptr, this);
    m_incrementalCertainDaysCheck->Connect(wxEVT_CHECKBOX, wxCommandEventHandler(SchedulesDialogBase::OnIncrementalCertainDaysChecked), nullptr, this);
    m_incrementalOnceAWeekCheck->Connect(wxEVT_CHECKBOX, wxCommandEventHandler(SchedulesDialogBase::OnIncrementalOnceAWeekChecked), nullptr, this);
    m_differentialPage->Connect(wxEVT_UPDATE_UI, wxUpdateUIEventHandler(SchedulesDialogBase::OnDifferentialPageUpdateUI), nullptr, this);
    m_differentialEnableCheck->Connect(wxEVT_CHECKBOX, wxCommandEventHandler(SchedulesDialogBase::OnDifferentialEnableChecked), nullptr, this);
    m_differentialEveryDayCheck->Connect(wxEVT_CHECKBOX, wxCommandEventHandler(SchedulesDialogBase::OnDifferentialEveryDayChecked), nullptr, this);
    m_differentialCertainDaysCheck->Connect(wxEVT_CHECKBOX, wxCommandEventHandler(SchedulesDialogBase::OnDifferentialCertainDaysChecked), nullptr, this);
    m_differentialOnceAWeekCheck->Connect(wxEVT_CHECKBOX, wxCommandEventHandler(SchedulesDialogBase::OnDifferentialOnceAWeekChecked), nullptr, this);
    // Cancel and Save carry the stock ids wxID_CANCEL and wxID_SAVE, which give them their
    // standard labels.
    m_buttonSizerCancel->Connect(wxEVT_BUTTON, wxCommandEventHandler(SchedulesDialogBase::OnCancel), nullptr, this);
    m_buttonSizerSave->Connect(wxEVT_BUTTON, wxCommandEventHandler(SchedulesDialogBase::OnSaveSchedule), nullptr, this);
}

// Each line must repeat the type, handler and sink of its ConnectEvents line, because Disconnect
// removes only a connection that matches all three.
void SchedulesDialogBase::DisconnectEvents()
{
    Disconnect(wxEVT_UPDATE_UI, wxUpdateUIEventHandler(SchedulesDialogBase::OnUpdateUI));
    m_fullPage->Disconnect(wxEVT_UPDATE_UI, wxUpdateUIEventHandler(SchedulesDialogBase::OnFullPageUpdateUI), nullptr, this);
    m_fullEnableCheck->Disconnect(wxEVT_CHECKBOX, wxCommandEventHandler(SchedulesDialogBase::OnFullEnableChecked), nullptr, this);
    m_fullEveryDayCheck->Disconnect(wxEVT_CHECKBOX, wxCommandEventHandler(SchedulesDialogBase::OnFullEveryDayChecked), nullptr, this);
    m_fullCertainDaysCheck->Disconnect(wxEVT_CHECKBOX, wxCommandEventHandler(SchedulesDialogBase::OnFullCertainDaysChecked), nullptr, this);
    m_fullOnceAWeekCheck->Disconnect(wxEVT_CHECKBOX, wxCommandEventHandler(SchedulesDialogBase::OnFullOnceAWeekChecked), nullptr, this);
    m_incrementalPage->Disconnect(wxEVT_UPDATE_UI, wxUpdateUIEventHandler(SchedulesDialogBase::OnIncrementalPageUpdateUI), nullptr, this);
    m_incrementalEnableCheck->Disconnect(wxEVT_CHECKBOX, wxCommandEventHandler(SchedulesDialogBase::OnIncrementalEnableChecked), nullptr, this);
    m_incrementalEveryDayCheck->Disconnect(wxEVT_CHECKBOX, wxCommandEventHandler(SchedulesDialogBase::OnIncrementalEveryDayChecked), nullptr, this);
    m_incrementalCertainDaysCheck->Disconnect(wxEVT_CHECKBOX, wxCommandEventHandler(SchedulesDialogBase::OnIncrementalCertainDaysChecked), nullptr, this);
    m_incrementalOnceAWeekCheck->Disconnect(wxEVT_CHECKBOX, wxCommandEventHandler(SchedulesDialogBase::OnIncrementalOnceAWeekChecked), nullptr, this);
    m_differentialPage->Disconnect(wxEVT_UPDATE_UI, wxUpdateUIEventHandler(SchedulesDialogBase::OnDifferentialPageUpdateUI), nullptr, this);
    m_differentialEnableCheck->Disconnect(wxEVT_CHECKBOX, wxCommandEventHandler(SchedulesDialogBase::OnDifferentialEnableChecked), nullptr, this);
    m_differentialEveryDayCheck->Disconnect(wxEVT_CHECKBOX, wxCommandEventHandler(SchedulesDialogBase::OnDifferentialEveryDayChecked), nullptr, this);
    m_differentialCertainDaysCheck->Disconnect(wxEVT_CHECKBOX, wxCommandEventHandler(SchedulesDialogBase::OnDifferentialCertainDaysChecked), nullptr, this);
    m_differentialOnceAWeekCheck->Disconnect(wxEVT_CHECKBOX, wxCommandEventHandler(SchedulesDialogBase::OnDifferentialOnceAWeekChecked), nullptr, this);
    m_buttonSizerCancel->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(SchedulesDialogBase::OnCancel), nullptr, this);
    m_buttonSizerSave->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(SchedulesDialogBase::OnSaveSchedule), nullptr, this);
}
