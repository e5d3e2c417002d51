import QtQuick

// The main window's layer over the application: what a profile switch shows.
ProfileSwitchView {
    visible: application.revealed && application.profileHost !== null
    switching: application.profileHost ? application.profileHost.switching : false
    label: application.profileHost ? application.profileHost.label : ""
    error: application.profileHost ? application.profileHost.error : ""
    onDismissRequested: application.profileHost.dismissError()
}
