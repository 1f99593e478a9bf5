/*
 * Names of analytics events and the keys of their parameters, as inline constexpr pointers to
 * string literals, so every file that includes this header shares one definition of each.
 */
#pragma once

namespace quorvilander::AnalyticsEvent {

// The event catalogue. Names are sent exactly as written ("reload_tpaped" included).
inline constexpr const char* backTapped = "back_tapped";
inline constexpr const char* forwardTapped = "forward_tapped";
// The text of each constant is what gets sent, so this spelling must stay as it is, and changing
// any string would record later events under a different name.
inline constexpr const char* reloadTapped = "reload_tpaped";
inline constexpr const char* settingsTapped = "settings_tapped";
inline constexpr const char* goTapped = "go_tapped";
inline constexpr const char* tabsTapped = "tabs_tapped";
inline constexpr const char* showFontOptionsSlider = "show_font_options_slider";
inline constexpr const char* hideFontOptionsSlider = "hide_font_options_slider";
inline constexpr const char* showFaceGestureView = "show_face_gesture_view";
inline constexpr const char* hideFaceGestureView = "hide_face_gesture_view";
inline constexpr const char* navigationError = "navigation_error";
inline constexpr const char* sliderFontValueSelected = "slider_font_value_selected";
inline constexpr const char* faceRecognitionFontValueSelected = "face_recognition_font_value_selected";
// Switches are reported as separate on and off events, not as one event with a value.
inline constexpr const char* faceTrackingOn = "face_tracking_on";
inline constexpr const char* faceTrackingOff = "face_tracking_off";
inline constexpr const char* tappedHistoryObject = "tapped_history_object";
inline constexpr const char* clearedHistory = "cleared_history";
inline constexpr const char* newTab = "new_tab";
inline constexpr const char* switchedTab = "switched_tab";
inline constexpr const char* closedTab = "closed_tab";
inline constexpr const char* startedTutorial = "started_tutorial";
inline constexpr const char* finishedTutorial = "finished_tutorial";
inline constexpr const char* reopenLastPageOn = "reopen_last_page_on";
inline constexpr const char* reopenLastPageOff = "reopen_last_page_off";
inline constexpr const char* keepHistoryOn = "keep_history_on";
inline constexpr const char* keepHistoryOff = "keep_history_off";
inline constexpr const char* cameraPermissionWarning = "camera_permission_warning";
inline constexpr const char* historyTapped = "history_tapped";
inline constexpr const char* tutorialTapped = "tutorial_tapped";
inline constexpr const char* reviewTapped = "review_tapped";
inline constexpr const char* developerPageTapped = "developer_page_tapped";

// Parameter keys of the three events that carry one.
inline constexpr const char* errorParameter = "error";
inline constexpr const char* valueParameter = "value";

}  // namespace quorvilander::AnalyticsEvent
