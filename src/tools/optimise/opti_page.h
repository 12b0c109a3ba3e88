// What the optimise panel asks of each page of its notebook: show the record again, follow a new
// length unit, and tell the panel after the user changed a value of the record.
#pragma once

class OptiPage {
public:
    using ChangeNotification = void (*)(void* userData);

    virtual ~OptiPage() = default;
    // The record of the tool data into the controls, the same refresh whoever asks for it.
    virtual void ShowData() = 0;
    // The length unit of the tool data changed: lengths show again in it.
    virtual void UpdateUnits() { ShowData(); }

    void SetChangeNotification(ChangeNotification notify, void* userData) {
        m_onChanged = notify;
        m_onChangedData = userData;
    }

protected:
    void NotifyChanged() {
        if (m_onChanged)
            m_onChanged(m_onChangedData);
    }

    ChangeNotification m_onChanged = nullptr;
    void* m_onChangedData = nullptr;
};
