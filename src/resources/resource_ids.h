// Resource identifiers of tessel_iehost.exe, shared by the resource script and the code.
#ifndef TESSEL_RESOURCES_RESOURCE_IDS_H_
#define TESSEL_RESOURCES_RESOURCE_IDS_H_

#define IDI_TESSEL_IEHOST 1
// Context-menu item texts, language 2052: "open in new tab" for link menus and "open link in a new
// tab page" for every other menu.
#define IDS_OPEN_IN_NEW_TAB 102
#define IDS_OPEN_LINK_IN_NEW_TAB_PAGE 103

#endif  // TESSEL_RESOURCES_RESOURCE_IDS_H_
