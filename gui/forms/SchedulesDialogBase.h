/*
 * Declares the schedule editor form, whose three kind pages share one shape. Each kind page has
 * nineteen pointer members: the page, the Enable box, three mode boxes, seven day boxes, three
 * frequency choices, the day choice and three picker sizers. KindPageFields binds references to
 * one such set, and fullFields, incrementalFields and differentialFields hand the builder the set
 * it fills. All pointers start as nullptr and hold controls only once the constructor has built
 * the pages. The handlers are virtual and only skip the event, leaving the behaviour to a
 * subclass.
 */
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/listbook.h>
#include <wx/radiobox.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

// The form of the schedule editor: a list book with the pages "Basics"
// (title and description), "Full Backups", "Incremental Backups" and
// "Differential Backups". Each kind page has an Enable box and three groups
// (every day, certain days, once a week), each with its mode box, its
// "Once"/"Repeat" choice and an empty slot that SchedulesDialog fills with
// a time picker and an interval picker. Save and Cancel below.
class SchedulesDialogBase : public wxDialog {
public:
    // The default style lacks wxRESIZE_BORDER, unlike the log and notification forms, so the user
    // cannot resize this dialog.
    SchedulesDialogBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "Schedule Editor",
                        const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(656, 497),
                        long style = wxDEFAULT_DIALOG_STYLE);
    ~SchedulesDialogBase() override;

    // The controls of one kind page, by reference to the members below.
    struct KindPageFields {
        // Reference members give the struct no default constructor and no assignment. It can only
        // be brace-initialised with all nineteen references, in this order.
        wxScrolledWindow*& page;
        wxCheckBox*& enableCheck;
        wxCheckBox*& everyDayCheck;
        // Each frequency choice has Once at index 0 and Repeat at index 1, and Once is selected at
        // first.
        wxRadioBox*& everyDayFrequencyRadio;
        wxStaticBoxSizer*& everyDayPickerSizer;
        wxCheckBox*& certainDaysCheck;
        // The seven day references run Sunday to Saturday, the order in which the builder pairs
        // them with its day labels.
        wxCheckBox*& sundayCheck;
        wxCheckBox*& mondayCheck;
        wxCheckBox*& tuesdayCheck;
        wxCheckBox*& wednesdayCheck;
        wxCheckBox*& thursdayCheck;
        wxCheckBox*& fridayCheck;
        wxCheckBox*& saturdayCheck;
        wxRadioBox*& certainDaysFrequencyRadio;
        wxStaticBoxSizer*& certainDaysPickerSizer;
        wxCheckBox*& onceAWeekCheck;
        // Its selection indices run from 0 for Sun to 6 for Sat, following the builder's day
        // labels.
        wxRadioBox*& onceAWeekDayRadio;
        wxRadioBox*& onceAWeekFrequencyRadio;
        wxStaticBoxSizer*& onceAWeekPickerSizer;
    };

protected:
    // Initialisation is by position: each entry binds the struct member in the same place.
    // Swapping two entries of the same type would still compile but store controls under the wrong
    // member. The references point into this dialog and stay valid as long as it lives.
    KindPageFields fullFields()
    {
        return {m_fullPage,
                m_fullEnableCheck,
                m_fullEveryDayCheck,
                m_fullEveryDayFrequencyRadio,
                m_fullEveryDayPickerSizer,
                m_fullCertainDaysCheck,
                m_fullSundayCheck,
                m_fullMondayCheck,
                m_fullTuesdayCheck,
                m_fullWednesdayCheck,
                m_fullThursdayCheck,
                m_fullFridayCheck,
                m_fullSaturdayCheck,
                m_fullCertainDaysFrequencyRadio,
                m_fullCertainDaysPickerSizer,
                m_fullOnceAWeekCheck,
                m_fullOnceAWeekDayRadio,
                m_fullOnceAWeekFrequencyRadio,
                m_fullOnceAWeekPickerSizer};
    }
    // Same positional order as fullFields, over the incremental set.
    KindPageFields incrementalFields()
    {
        return {m_incrementalPage,
                m_incrementalEnableCheck,
                m_incrementalEveryDayCheck,
                m_incrementalEveryDayFrequencyRadio,
                m_incrementalEveryDayPickerSizer,
                m_incrementalCertainDaysCheck,
                m_incrementalSundayCheck,
                m_incrementalMondayCheck,
                m_incrementalTuesdayCheck,
                m_incrementalWednesdayCheck,
                m_incrementalThursdayCheck,
                m_incrementalFridayCheck,
                m_incrementalSaturdayCheck,
                m_incrementalCertainDaysFrequencyRadio,
                m_incrementalCertainDaysPickerSizer,
                m_incrementalOnceAWeekCheck,
                m_incrementalOnceAWeekDayRadio,
                m_incrementalOnceAWeekFrequencyRadio,
                m_incrementalOnceAWeekPickerSizer};
    }
    // Same positional order as fullFields, over the differential set.
    KindPageFields differentialFields()
    {
        return {m_differentialPage,
                m_differentialEnableCheck,
                m_differentialEveryDayCheck,
                m_differentialEveryDayFrequencyRadio,
                m_differentialEveryDayPickerSizer,
                m_differentialCertainDaysCheck,
                m_differentialSundayCheck,
                m_differentialMondayCheck,
                m_differentialTuesdayCheck,
                m_differentialWednesdayCheck,
                m_differentialThursdayCheck,
                m_differentialFridayCheck,
                m_differentialSaturdayCheck,
                m_differentialCertainDaysFrequencyRadio,
                m_differentialCertainDaysPickerSizer,
                m_differentialOnceAWeekCheck,
                m_differentialOnceAWeekDayRadio,
                m_differentialOnceAWeekFrequencyRadio,
                m_differentialOnceAWeekPickerSizer};
    }

    // The windows these point to are children of the dialog and are destroyed with it, so none is
    // deleted here; each stays nullptr until the constructor builds it.
    wxListbook* m_listbook = nullptr;
    wxScrolledWindow* m_basicsPage = nullptr;
    wxTextCtrl* m_titleText = nullptr;
    wxTextCtrl* m_descriptionText = nullptr;
    // The Full Backups page.
    wxScrolledWindow* m_fullPage = nullptr;
    wxCheckBox* m_fullEnableCheck = nullptr;
    wxCheckBox* m_fullEveryDayCheck = nullptr;
    wxRadioBox* m_fullEveryDayFrequencyRadio = nullptr;
    // Left empty by the form. The sizer belongs to its group's sizer, not to this member.
    wxStaticBoxSizer* m_fullEveryDayPickerSizer = nullptr;
    wxCheckBox* m_fullCertainDaysCheck = nullptr;
    wxCheckBox* m_fullSundayCheck = nullptr;
    wxCheckBox* m_fullMondayCheck = nullptr;
    wxCheckBox* m_fullTuesdayCheck = nullptr;
    wxCheckBox* m_fullWednesdayCheck = nullptr;
    wxCheckBox* m_fullThursdayCheck = nullptr;
    wxCheckBox* m_fullFridayCheck = nullptr;
    wxCheckBox* m_fullSaturdayCheck = nullptr;
    wxRadioBox* m_fullCertainDaysFrequencyRadio = nullptr;
    wxStaticBoxSizer* m_fullCertainDaysPickerSizer = nullptr;
    wxCheckBox* m_fullOnceAWeekCheck = nullptr;
    wxRadioBox* m_fullOnceAWeekDayRadio = nullptr;
    wxRadioBox* m_fullOnceAWeekFrequencyRadio = nullptr;
    wxStaticBoxSizer* m_fullOnceAWeekPickerSizer = nullptr;
    // The Incremental Backups page.
    wxScrolledWindow* m_incrementalPage = nullptr;
    wxCheckBox* m_incrementalEnableCheck = nullptr;
    wxCheckBox* m_incrementalEveryDayCheck = nullptr;
    wxRadioBox* m_incrementalEveryDayFrequencyRadio = nullptr;
    wxStaticBoxSizer* m_incrementalEveryDayPickerSizer = nullptr;
    wxCheckBox* m_incrementalCertainDaysCheck = nullptr;
    wxCheckBox* m_incrementalSundayCheck = nullptr;
    wxCheckBox* m_incrementalMondayCheck = nullptr;
    wxCheckBox* m_incrementalTuesdayCheck = nullptr;
    wxCheckBox* m_incrementalWednesdayCheck = nullptr;
    wxCheckBox* m_incrementalThursdayCheck = nullptr;
    wxCheckBox* m_incrementalFridayCheck = nullptr;
    wxCheckBox* m_incrementalSaturdayCheck = nullptr;
    wxRadioBox* m_incrementalCertainDaysFrequencyRadio = nullptr;
    wxStaticBoxSizer* m_incrementalCertainDaysPickerSizer = nullptr;
    wxCheckBox* m_incrementalOnceAWeekCheck = nullptr;
    wxRadioBox* m_incrementalOnceAWeekDayRadio = nullptr;
    wxRadioBox* m_incrementalOnceAWeekFrequencyRadio = nullptr;
    wxStaticBoxSizer* m_incrementalOnceAWeekPickerSizer = nullptr;
    // The Differential Backups page.
    wxScrolledWindow* m_differentialPage = nullptr;
    wxCheckBox* m_differentialEnableCheck = nullptr;
    wxCheckBox* m_differentialEveryDayCheck = nullptr;
    wxRadioBox* m_differentialEveryDayFrequencyRadio = nullptr;
    wxStaticBoxSizer* m_differentialEveryDayPickerSizer = nullptr;
    wxCheckBox* m_differentialCertainDaysCheck = nullptr;
    wxCheckBox* m_differentialSundayCheck = nullptr;
    wxCheckBox* m_differentialMondayCheck = nullptr;
    wxCheckBox* m_differentialTuesdayCheck = nullptr;
    wxCheckBox* m_differentialWednesdayCheck = nullptr;
    wxCheckBox* m_differentialThursdayCheck = nullptr;
    wxCheckBox* m_differentialFridayCheck = nullptr;
    wxCheckBox* m_differentialSaturdayCheck = nullptr;
    wxRadioBox* m_differentialCertainDaysFrequencyRadio = nullptr;
    wxStaticBoxSizer* m_differentialCertainDaysPickerSizer = nullptr;
    wxCheckBox* m_differentialOnceAWeekCheck = nullptr;
    wxRadioBox* m_differentialOnceAWeekDayRadio = nullptr;
    wxRadioBox* m_differentialOnceAWeekFrequencyRadio = nullptr;
    wxStaticBoxSizer* m_differentialOnceAWeekPickerSizer = nullptr;
    // After Realize, this sizer places Save and Cancel in the platform's order.
    wxStdDialogButtonSizer* m_buttonSizer = nullptr;
    wxButton* m_buttonSizerSave = nullptr;
    wxButton* m_buttonSizerCancel = nullptr;

    // Each handler below only skips the event, so without an override the event goes on as if no
    // handler were connected.
    virtual void OnUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnFullPageUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnFullEnableChecked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnFullEveryDayChecked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnFullCertainDaysChecked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnFullOnceAWeekChecked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnIncrementalPageUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnIncrementalEnableChecked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnIncrementalEveryDayChecked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnIncrementalCertainDaysChecked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnIncrementalOnceAWeekChecked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDifferentialPageUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnDifferentialEnableChecked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDifferentialEveryDayChecked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDifferentialCertainDaysChecked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDifferentialOnceAWeekChecked(wxCommandEvent& event) { event.Skip(); }
    // A skipped Cancel click reaches wxDialog's own handling of wxID_CANCEL, which ends the dialog
    // with that id.
    virtual void OnCancel(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSaveSchedule(wxCommandEvent& event) { event.Skip(); }

private:
    // Called only from the constructor, before ConnectEvents.
    void BuildBasicsPage();
    void BuildKindPage(KindPageFields fields, const wxString& label, long scrollStyle, const wxString& iconName);
    void ConnectEvents();
    void DisconnectEvents();
};
