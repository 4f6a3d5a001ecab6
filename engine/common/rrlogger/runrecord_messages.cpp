/*
 * Fills m_messageTable, which maps each code to a text with numbered markers, a level and a type.
 * logMessagetoFile looks the code up there, so both init methods have to run before the first line
 * is handled, and createFinallog empties the table at the end. Callers send a code and the
 * arguments, never the text, which means that the number and order of the markers form a contract
 * with every caller. The level decides whether a message reaches a host text record, and the type
 * supplies the word in brackets. The raw record takes messages of all levels.
 */
#include "engine/common/rrlogger/runrecord.h"

// The message table: the engine's vocabulary for a whole run. Codes 0 to 8
// carry the whole message as their first argument; each stands for one
// combination of level and type (code = 3 x level + type).

bool CRunRecord::addMessage(MessageCode code, QString text, int level, int type)
{
    // The raw record holds one line per message, so a line feed in a table text is stored as the
    // br mark. createRespectiveTextFile turns the mark back into a line break with indentation.
    text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    messagestruct entry;
    entry.level = level;
    entry.type = type;
    entry.text = text;
    // Inserting a code a second time replaces its entry, so the last call for a code wins. The
    // result is true in either case and does not tell the two apart.
    m_messageTable.insert(code, entry);
    return true;
}

// Command line, hosts, repositories, downloads, source RPM builds, staging
// and the database: codes 0 to 87 and 240 to 248.
void CRunRecord::initEngineMessages()
{
    // The last two numbers are level and type, in that order. The raw record writes them the other
    // way round, type before level, so take care when comparing a row here with a line there.
    addMessage(RR_GENERIC_L0_INFO, QStringLiteral("%1"), 0, 0);
    addMessage(RR_GENERIC_L0_WARN, QStringLiteral("%1"), 0, 1);
    addMessage(RR_GENERIC_L0_ERROR, QStringLiteral("%1"), 0, 2);
    // Level 1 reaches the host text records when logLevel() is 1 or more. With logLevel() at 0
    // these messages are found in the raw record alone.
    addMessage(RR_GENERIC_L1_INFO, QStringLiteral("%1"), 1, 0);
    addMessage(RR_GENERIC_L1_WARN, QStringLiteral("%1"), 1, 1);
    addMessage(RR_GENERIC_L1_ERROR, QStringLiteral("%1"), 1, 2);
    // Level 2 is the highest level used in this table, so a logLevel() of 2 lets every entry
    // through to the text records. Code 7, for example, is 3 x 2 + 1: level 2, warning.
    addMessage(RR_GENERIC_L2_INFO, QStringLiteral("%1"), 2, 0);
    addMessage(RR_GENERIC_L2_WARN, QStringLiteral("%1"), 2, 1);
    addMessage(RR_GENERIC_L2_ERROR, QStringLiteral("%1"), 2, 2);
    // The whole command line has to come as one argument. Sent as a list of words, it would be cut
    // to the first word, because alignArguments drops whatever exceeds the one marker.
    addMessage(RR_COMMAND_LINE_PARAMETERS, QStringLiteral("Command line parameters: %1."), 0, 0);
    // Two markers need the QStringList overload of slot_log. Two separate QString arguments would
    // select the repository overload, which takes the first as the origin and leaves one argument
    // for the text. In the text record the second line is indented to stand under "Server".
    addMessage(RR_SERVER_CURRENT_DIRECTORY, QStringLiteral("Server: %1\nCurrent Directory: %2."), 0, 0);
    // The repositories share one marker, so they must be joined with line feeds into a single
    // argument. A list of three would show the first and lose the other two. escapeArgument
    // carries the line feeds across as br marks.
    addMessage(RR_REPOSITORIES_USE, QStringLiteral("Repositories in use:\n%1."), 0, 0);
    // As with the repositories, the hosts go into one argument, one host per line. The full stop
    // comes after the last of them.
    addMessage(RR_REMOTE_HOSTS_CHOSEN_INSTALLATION,
               QStringLiteral("Remote hosts chosen for installation:\n%1."),
               0, 0);
    // The host in the text is an argument of its own. The address passed to slot_log picks the
    // text record but does not fill %1, so the host has to be given twice: as origin and as
    // argument.
    addMessage(RR_HOST_DISCOVERY_COMPLETE, QStringLiteral("Host %1: Discovery complete."), 0, 0);
    // Type 2 changes the bracketed word and a field of the raw record, nothing more. Giving up on
    // the host is left to the caller; logging this message does not stop anything.
    addMessage(RR_HOST_DISCOVERY_FAILED,
               QStringLiteral("Host %1: Discovery failed. Cannot continue with this host."),
               0, 2);
    addMessage(RR_HOST_INSTALLATION_STARTED, QStringLiteral("Host %1: Installation started."), 0, 0);
    addMessage(RR_HOST_INSTALLATION_FAILED,
               QStringLiteral("Host %1: Installation failed. Cannot continue with this host."),
               0, 2);
    // A cancellation by the user is logged as information and not as an error, so a search for
    // "[Error]" in the text records does not find it.
    addMessage(RR_HOST_INSTALLATION_CANCELED_USER,
               QStringLiteral("Host %1: Installation canceled by the user."),
               0, 0);
    // Two arguments: the host, then the complete summary as one block with line feeds. A summary
    // split into several arguments would lose everything after its first part.
    addMessage(RR_HOST_INSTALLATION_COMPLETE,
               QStringLiteral("Host %1: Installation complete. Summary of the installed components:\n%2."),
               0, 0);
    // Numbers travel as text like any other argument, here the host first and the seconds second.
    addMessage(RR_HOST_REBOOTING_SECONDS, QStringLiteral("Host %1: Rebooting in %2 seconds."), 0, 0);
    // This is a line in the log. The exit code in the execution-details document is set separately
    // by writeShutdownData, so logging one does not update the other.
    addMessage(RR_FWR_EXITING_STATUS, QStringLiteral("FWR exiting with status: %1."), 0, 0);
    addMessage(RR_MODULE_LAUNCH_FAILED,
               QStringLiteral("System Error: Couldn't launch module %1; unable to continue."),
               0, 2);
    // The module comes first, its exit code second. If the code is left out, the line ends in
    // kNone instead of a number.
    addMessage(RR_MODULE_EXITED_UNEXPECTEDLY,
               QStringLiteral("System Error: Module %1 exited unexpectedly with exit code %2."),
               0, 2);
    // The text has no marker, so the overload without arguments is enough. An argument sent along
    // would be cut by alignArguments and appear in neither record.
    addMessage(RR_APPLICATION_START_FAILED,
               QStringLiteral("System Error: Unable to start the FWR application."),
               0, 2);
    // Takes four arguments: host, system, version, architecture. The space after each line feed is
    // part of the text and sets the details one column further in than the first line. With three
    // arguments the last line reads "architecture=" followed by kNone.
    addMessage(RR_DISCOVERED_HOST_DETAILS,
               QStringLiteral("Discovered host %1 details\n OS=%2\n version=%3\n architecture=%4."),
               0, 0);
    addMessage(RR_INPUT_FILE_PARSE_ERROR, QStringLiteral("Input file parse error: %1."), 0, 2);
    // The index comes before the error text. Both are plain text to the table, so a swap would go
    // unnoticed by the compiler.
    addMessage(RR_COMPONENT_OMITTED_INVENTORY_ERROR,
               QStringLiteral("Component at index %1 omitted due to error in inventory file: %2."),
               0, 2);
    // If the repository is also passed as the origin, it shows twice in the text record: in braces
    // as the label and here in the message.
    addMessage(RR_REPOSITORY_NOT_ADDED, QStringLiteral("Repository %1 could not be added."), 0, 2);
    // The next rows each give one reason why a remote host is left out. The reason lies in the
    // code, so the one argument is the host, and a new reason needs a code and a row of its own.
    addMessage(RR_REMOTE_HOST_INVALID_CREDENTIALS,
               QStringLiteral("Remote Host %1: Invalid user ID/password."),
               0, 2);
    addMessage(RR_REMOTE_HOST_NO_RESPONSE,
               QStringLiteral("Remote Host %1: No response from the host."),
               0, 2);
    addMessage(RR_REMOTE_HOST_EXISTING_CONNECTION,
               QStringLiteral("Remote Host %1: Skipped due to existing FWR connection."),
               0, 2);
    addMessage(RR_REMOTE_HOST_STANDBY,
               QStringLiteral("Remote Host %1: Host is in a standby state and cannot be updated directly."),
               0, 2);
    addMessage(RR_HOST_TYPE_NOT_SUPPORTED,
               QStringLiteral("Host %1: Host type is not recognized or is not supported."),
               0, 2);
    // C++ joins the adjacent string pieces without adding anything. The space at the end of the
    // first piece is therefore needed; without it the text would read "thishost".
    addMessage(RR_HOST_USER_NOT_ADMINISTRATOR,
               QStringLiteral("Host %1: User %2 does not have administrative rights. Cannot continue with this "
                              "host."),
               0, 2);
    // Three arguments in the order host, user, component. The split text depends on the trailing
    // space of its first piece, as above.
    addMessage(RR_HOST_USER_NOT_STORAGE_ADMIN,
               QStringLiteral("Host %1: User %2 is not a member of ZEPH Storage Admins Group. Omitting the QLX "
                              "component %3."),
               0, 2);
    addMessage(RR_COMPONENT_NOT_PRESENT,
               QStringLiteral("Specified component %1 not present for installation."),
               0, 2);
    // Host first, then the component. The row before it names the component as its first and only
    // argument, so the two calls are not interchangeable.
    addMessage(RR_HOST_COMPONENT_NOT_APPLICABLE,
               QStringLiteral("Host %1: Specified component %2 does not apply to this host."),
               0, 2);
    // A bundle that is absent and one that is invalid have separate codes, though both take the
    // host and the bundle in the same order.
    addMessage(RR_HOST_BUNDLE_NOT_PRESENT,
               QStringLiteral("Host %1: Specified bundle %2 not present for installation."),
               0, 2);
    addMessage(RR_HOST_BUNDLE_INVALID, QStringLiteral("Host %1: Specified bundle %2 is invalid."), 0, 2);
    addMessage(RR_HOST_NO_UPDATES_AVAILABLE, QStringLiteral("Host %1: No updates available."), 0, 0);
    // A warning, while having no updates at all is plain information in the row before. The
    // bracketed word is what sets the two apart when a host ends up with nothing installed.
    addMessage(RR_HOST_NO_INSTALLATION_FAILED_DEPENDENCIES,
               QStringLiteral("Host %1: No installation was attempted due to failed dependencies."),
               0, 1);
    // The omitted components are one argument with a line feed between entries. The message starts
    // them on a fresh line, and createRespectiveTextFile indents each of them alike.
    addMessage(RR_HOST_COMPONENTS_OMITTED_DEPENDENCIES,
               QStringLiteral("Host %1: The following components have been omitted from the available items to "
                              "install due to dependency failures:\n%2."),
               0, 0);
    // From here the rows are level 1, so a run with logLevel() 0 does not show them in its text
    // records. The arguments are the language and the date format, both as text.
    addMessage(RR_LANGUAGE_AND_DATE_FORMAT,
               QStringLiteral("BaseUI Language: %1, Date/Time format for current Locale: %2."),
               1, 0);
    // Two paths on two lines, temporary directory first. They must be sent as a list, as two
    // single texts would be read as repository and text.
    addMessage(RR_TEMP_AND_LOG_DIRECTORY, QStringLiteral("Temp directory: %1\nLog directory: %2."), 1, 0);
    addMessage(RR_ADDED_REPOSITORY, QStringLiteral("Added repository %1."), 1, 0);
    // The proxy has a row of its own because a marker cannot be optional. With a shared text, a
    // repository without a proxy would be reported as using proxy kNone.
    addMessage(RR_ADDED_REPOSITORY_USING_PROXY, QStringLiteral("Added repository %1, using proxy %2."), 1, 0);
    addMessage(RR_REMOVED_REPOSITORY, QStringLiteral("Removed repository %1."), 1, 0);
    addMessage(RR_HOST_CORE_DISCOVERY_STARTED, QStringLiteral("Host %1: Core discovery started."), 1, 0);
    addMessage(RR_HOST_CORE_DISCOVERY_FINISHED, QStringLiteral("Host %1: Core discovery finished."), 1, 0);
    addMessage(RR_HOST_DISCOVERY_CANCELED_USER, QStringLiteral("Host %1: Discovery canceled by user."), 1, 0);
    // Level 1, whereas the general discovery failure further up is level 0. With logLevel() 0 the
    // text record shows that discovery failed, and this line adds the stage once the level is
    // raised.
    addMessage(RR_HOST_CORE_DISCOVERY_FAILED, QStringLiteral("Host %1: Core discovery failed."), 1, 2);
    addMessage(RR_HOST_UNABLE_READ_CORE_DISCOVERY_FILE,
               QStringLiteral("Host %1: Unable to read core discovery file."),
               1, 2);
    addMessage(RR_HOST_SELF_DISCOVERY_STARTED, QStringLiteral("Host %1: Self-discovery started."), 1, 0);
    addMessage(RR_HOST_SELF_DISCOVERY_FINISHED, QStringLiteral("Host %1: Self-discovery finished."), 1, 0);
    // A warning that comes ahead of the installation. The failed dependencies form the second
    // argument, joined with line feeds.
    addMessage(RR_HOST_FAILED_DEPENDENCIES_PREVENT_INSTALL,
               QStringLiteral("Host %1: The following failed dependencies will prevent the installation from "
                              "continuing:\n%2."),
               1, 1);
    // From here the rows are level 2, the detailed course of the work. A text record shows them
    // when logLevel() is at least 2; the raw record has them in any case.
    addMessage(RR_ADDING_NEW_REPOSITORY, QStringLiteral("Adding new repository %1."), 2, 0);
    addMessage(RR_ADD_REPOSITORY_CANCELED_USER, QStringLiteral("Add repository %1: Canceled by user."), 2, 0);
    // A detail-level counterpart to the level 0 message that a repository could not be added. At
    // logLevel() 2 a text record can hold both if both codes are sent.
    addMessage(RR_REPOSITORY_ADD_FAILED, QStringLiteral("Repository %1: Add failed."), 2, 2);
    // Adding a repository and reading its inventory are separate steps with separate failures: the
    // inventory can fail to arrive, or arrive and not be readable. A caller should choose the code
    // of the step that was reached.
    addMessage(RR_REPOSITORY_INVENTORY_STARTED,
               QStringLiteral("Repository %1: Add succeeded, get inventory started."),
               2, 0);
    addMessage(RR_REPOSITORY_INVENTORY_FAILED, QStringLiteral("Repository %1: Inventory failed."), 2, 2);
    addMessage(RR_REPOSITORY_INVENTORY_FINISHED, QStringLiteral("Repository %1: Inventory finished."), 2, 0);
    addMessage(RR_REPOSITORY_INVENTORY_NOT_READ,
               QStringLiteral("Repository %1: Inventory could not be read."),
               2, 2);
    addMessage(RR_REPOSITORY_INVENTORY_READ_SUCCESSFULLY,
               QStringLiteral("Repository %1: Inventory read successfully."),
               2, 0);
    addMessage(RR_REPOSITORY_INVENTORY_ABORTED, QStringLiteral("Repository %1: Inventory Aborted."), 2, 0);
    addMessage(RR_REPOSITORY_REMOVING_REPOSITORY,
               QStringLiteral("Repository %1: Removing repository."),
               2, 0);
    addMessage(RR_REMOTE_HOST_DETERMINING_HOST_TYPE,
               QStringLiteral("Remote Host %1: Determining host type."),
               2, 0);
    // The host type is passed as readable text, since the table does not translate numbers into
    // names.
    addMessage(RR_REMOTE_HOST_TYPE, QStringLiteral("Remote Host %1: Host type is %2."), 2, 0);
    addMessage(RR_REMOTE_HOST_CONNECT_FAILED,
               QStringLiteral("Remote Host %1: Could not connect to host."),
               2, 2);
    addMessage(RR_REMOTE_HOST_UNRECOGNIZED_TYPE, QStringLiteral("Remote Host %1: Unrecognized type."), 2, 2);
    // Names the purpose of the download. A similar row further down is for downloads made for
    // installation, so the code must match the phase the run is in.
    addMessage(RR_DOWNLOADING_COMPONENT_WEB_SELF_DISCOVERY,
               QStringLiteral("Downloading component %1 from web for self-discovery."),
               2, 0);
    addMessage(RR_DOWNLOAD_COMPONENT_SUCCESSFUL,
               QStringLiteral("Download of component %1 successful."),
               2, 0);
    addMessage(RR_DOWNLOAD_COMPONENT_FAILED_OMITTING_COMPONENT,
               QStringLiteral("Download of component %1 failed, omitting this component."),
               2, 0);
    // In the component rows the host is %1 and the component %2. The dash after the component
    // separates it from the outcome, which is fixed for each code.
    addMessage(RR_HOST_COMPONENT_SELF_DISCOVERY_STARTED,
               QStringLiteral("Host %1: Component %2 - Self-discovery started."),
               2, 0);
    addMessage(RR_HOST_COMPONENT_SELF_DISCOVERY_FINISHED,
               QStringLiteral("Host %1: Component %2 - Self-discovery finished."),
               2, 0);
    addMessage(RR_HOST_COMPONENT_SELF_DISCOVERY_UNREADABLE,
               QStringLiteral("Host %1: Component %2 - Unable to read self-discovery file, omitting for this "
                              "host."),
               2, 2);
    // Finding nothing to update is a normal outcome and is therefore information, unlike the
    // unreadable discovery file in the row before, which is an error.
    addMessage(RR_HOST_COMPONENT_NO_SUPPORTED_DEVICES,
               QStringLiteral("Host %1: Component %2 - Self-discovery - Found no supported devices to update. "
                              "Update not needed for this host."),
               2, 0);
    addMessage(RR_HOST_CLOSING_DISCOVERY_PROCESS,
               QStringLiteral("Host %1: Closing discovery process."),
               2, 0);
    addMessage(RR_HOST_CLOSING_OSSCOUT_PROCESS, QStringLiteral("Host %1: Closing OSScout process."), 2, 0);
    // Three arguments: host, process name, exit code. The process name stands at the start of its
    // clause, so it should read well in front of "process".
    addMessage(RR_HOST_PROCESS_CLOSED_EXIT_CODE,
               QStringLiteral("Host %1: %2 process closed with exit code %3."),
               2, 0);
    // Four arguments, with the exit status before the exit code. The rows for the install manager
    // and install client name the code first, so an argument list copied from one to the other
    // would swap the two numbers.
    addMessage(RR_HOST_PROCESS_ENDED_EXIT_STATUS_EXIT,
               QStringLiteral("Host %1: %2 process ended with exit status: %3, exit code: %4."),
               2, 0);
    addMessage(RR_DOWNLOADING_COMPONENT_WEB_INSTALLATION,
               QStringLiteral("Downloading component %1 from web for installation."),
               2, 0);
    // The removed components are one argument with line feeds. The break inside the literal does
    // not show in the log; the line break there comes from the \n before %2.
    addMessage(RR_HOST_COMPONENTS_REMOVED,
               QStringLiteral("Host %1: The following components have been removed from the available items to "
                              "install list for this host:\n%2."),
               2, 0);
    addMessage(RR_HOST_COMPONENTS_SELECTED,
               QStringLiteral("Host %1: The following components have been selected for installation:\n%2."),
               2, 0);
    addMessage(RR_REMOTE_HOST_RETRIEVING_FILES,
               QStringLiteral("Remote Host %1: Retrieving files from remote host and cleaning up."),
               2, 0);
    addMessage(RR_REMOTE_HOST_LOGGING_OFF, QStringLiteral("Remote Host %1: Logging off."), 2, 0);
    // Level 0 again. Lookup goes by code and not by position, so rows may be moved about freely as
    // long as each code appears once.
    addMessage(RR_BUILDING_SOURCE_RPM, QStringLiteral("Building Source RPM %1."), 0, 0);
    addMessage(RR_BINARY_RPM_EXISTS, QStringLiteral("Binary RPM already exists. Build Skipped."), 0, 0);
    // The quotes around the file name are part of the table text and survive. logMessagetoFile
    // strips quotes from the arguments alone, before they are filled in.
    addMessage(RR_RPM_BUILD_INSTRUCTIONS_MISSING,
               QStringLiteral("Build instructions for %1 unavailable in 'RPMBuildInstructions.xml'."),
               0, 2);
    // No marker, so the name of the package does not appear here. The row after it takes the
    // package as %1 and can supply it.
    addMessage(RR_RPMBUILD_COMMAND_FAILED, QStringLiteral("'rpmbuild' command failed."), 0, 2);
    addMessage(RR_RPM_BUILD_FAILED, QStringLiteral("%1 RPM build failed."), 0, 2);
    addMessage(RR_RPM_BUILD_SUCCESSFUL, QStringLiteral("%1 RPM build successful."), 0, 0);
    addMessage(RR_STAGE_FAILED, QStringLiteral("Stage failed for %1."), 2, 2);
    addMessage(RR_STAGE_COMPLETE, QStringLiteral("Stage complete for %1."), 0, 0);
    // The three \n make four lines: the problem and three numbered steps. The end of a source
    // literal adds no break of its own, so the \n must be written wherever a new step begins.
    addMessage(RR_DATABASE_INITIALIZATION_FAILED,
               QStringLiteral("Failed to initialize Database. Please try the following steps to get around the "
                              "problem.\n1.Run cleancache and retry launching FWR.\n"
                              "2.Ensure the database file/debug directory has write permissions.\n"
                              "3.Re-extract the VFP ISO/FWR zip."),
               0, 2);
}

// Discovery manager and client, install manager and client: codes 88 to 239.
void CRunRecord::initAgentMessages()
{
    // From here on the texts belong to the discovery and install programs. They rest on the same
    // rules as the engine's rows; the split into two methods has no effect on the lookup.
    addMessage(RR_INITIALIZING_DISCOVERY_MANAGER, QStringLiteral("Initializing discovery manager."), 0, 0);
    // Four arguments in the order hardware, software, services, targeted, spread over five lines.
    // A shorter list fills from the top, so two values would leave services and targeted at kNone.
    addMessage(RR_DISCOVERY_MANAGER_TASKS,
               QStringLiteral("Discovery manager specific tasks for this session:\n"
                              "Hardware Discovery = %1\nSoftware Discovery = %2\n"
                              "Services Discovery = %3\nTargeted Discovery = %4."),
               2, 0);
    addMessage(RR_RECEIVING_DISCOVERY_MANAGER_TOOLS_XML_FILE,
               QStringLiteral("Receiving discovery manager tools XML file ."),
               2, 0);
    addMessage(RR_VERIFYING_DISCOVERY_MANAGER_TOOLS_XML_FILE,
               QStringLiteral("Verifying discovery manager tools XML file."),
               2, 0);
    // Receiving and verifying the tools file are level 2 steps, but a missing or faulty file is
    // level 1. At logLevel() 1 a text record shows the failure without the steps that led to it.
    addMessage(RR_DISCOVERY_MANAGER_TOOLS_XML_MISSING,
               QStringLiteral("Discovery manager tools XML file does not exist."),
               1, 2);
    addMessage(RR_DISCOVERY_MANAGER_TOOLS_XML_ERROR,
               QStringLiteral("Error in discovery manager tools XML file."),
               1, 2);
    addMessage(RR_STARTING_DISCOVERY_MANAGER, QStringLiteral("Starting discovery manager."), 0, 0);
    // The local row has no marker and the remote row names the server. An argument sent with the
    // local code would be cut without a trace in either record.
    addMessage(RR_COPYING_DISCOVERY_SUPPORT_FILES_LOCAL_SERVER,
               QStringLiteral("Copying discovery support files on to the local server."),
               2, 0);
    addMessage(RR_COPYING_DISCOVERY_SUPPORT_FILES_REMOTE_SERVER,
               QStringLiteral("Copying discovery support files on to the remote server: %1."),
               2, 0);
    addMessage(RR_STARTING_DISCOVERY_LOCAL_HOST, QStringLiteral("Starting discovery on local host."), 1, 0);
    addMessage(RR_STARTING_DISCOVERY_REMOTE_HOST,
               QStringLiteral("Starting discovery on remote host: %1."),
               1, 0);
    // Level 0, so the failure to start shows at the same setting as the start of the manager. As
    // with the copying rows, the remote form takes the host and the local form takes nothing.
    addMessage(RR_FAILED_START_DISCOVERY_CLIENT_LOCAL_HOST,
               QStringLiteral("Failed to start the discovery client on local host."),
               0, 2);
    addMessage(RR_FAILED_START_DISCOVERY_CLIENT_REMOTE_HOST,
               QStringLiteral("Failed to start the discovery client on remote host: %1."),
               0, 2);
    // The host stands in the middle of the sentence, so a missing argument would give "on host",
    // kNone, "is connected".
    addMessage(RR_DISCOVERY_CLIENT_READY,
               QStringLiteral("Discovery client on host %1 is connected and ready for discovery process."),
               2, 0);
    addMessage(RR_INVALID_DISCOVERY_CLIENT_HOST,
               QStringLiteral("Invalid discovery client on host: %1."),
               0, 2);
    addMessage(RR_STARTING_DISCOVERY_PROCESS_HOST,
               QStringLiteral("Starting discovery process for host: %1."),
               1, 0);
    // Four codes share one sentence and differ in the reason after the colon. The sender
    // translates its socket error into a code; an error with no row of its own fits "Unknown
    // error", which has no place for a number.
    addMessage(RR_REMOTE_HOST_CONNECTION_FAILED_CONNECTION_REFUSED,
               QStringLiteral("Remote host %1 connection failed: Connection refused."),
               0, 2);
    addMessage(RR_REMOTE_HOST_CONNECTION_FAILED_CLIENT_NOT_FOUND,
               QStringLiteral("Remote host %1 connection failed: Client not found."),
               0, 2);
    addMessage(RR_REMOTE_HOST_CONNECTION_FAILED_SOCKET_ERROR,
               QStringLiteral("Remote host %1 connection failed: Socket error."),
               0, 2);
    addMessage(RR_REMOTE_HOST_CONNECTION_FAILED_UNKNOWN_ERROR,
               QStringLiteral("Remote host %1 connection failed: Unknown error."),
               0, 2);
    // Software, services and hardware discovery follow one pattern: the start at level 0, fetching
    // the file at level 1, and a missing file as a level 1 warning. A new kind of discovery should
    // be given the same three rows.
    addMessage(RR_STARTING_SOFTWARE_DISCOVERY_HOST,
               QStringLiteral("Starting software discovery on host: %1."),
               0, 0);
    addMessage(RR_GET_SOFTWARE_DISCOVERY_FILE_HOST,
               QStringLiteral("Get software discovery file from host: %1."),
               1, 0);
    // A warning and not an error: the tool's own failure has a separate level 0 error row among
    // the client messages.
    addMessage(RR_SOFTWARE_DISCOVERY_FILE_MISSING,
               QStringLiteral("Software discovery file does not exist on host: %1."),
               1, 1);
    addMessage(RR_STARTING_SERVICES_DISCOVERY_HOST,
               QStringLiteral("Starting services discovery on host: %1."),
               0, 0);
    addMessage(RR_GET_SERVICES_DISCOVERY_FILE_HOST,
               QStringLiteral("Get services discovery file from host: %1."),
               1, 0);
    addMessage(RR_SERVICES_DISCOVERY_FILE_MISSING,
               QStringLiteral("Services discovery file does not exist on host: %1."),
               1, 1);
    addMessage(RR_STARTING_HARDWARE_DISCOVERY_HOST,
               QStringLiteral("Starting hardware discovery on host: %1."),
               0, 0);
    addMessage(RR_GET_HARDWARE_DISCOVERY_FILE_HOST,
               QStringLiteral("Get hardware discovery file from the host: %1."),
               1, 0);
    addMessage(RR_HARDWARE_DISCOVERY_FILE_MISSING,
               QStringLiteral("Hardware discovery file does not exist on host: %1."),
               1, 1);
    // The three writing rows name the host and the kind of data. They take no path, so the place
    // written to cannot be read from the log.
    addMessage(RR_WRITING_HARDWARE_DISCOVERY_INFORMATION_HOST,
               QStringLiteral("Writing the hardware discovery information for host: %1."),
               1, 0);
    addMessage(RR_WRITING_SOFTWARE_DISCOVERY_INFORMATION_HOST,
               QStringLiteral("Writing the software discovery information for host: %1."),
               1, 0);
    addMessage(RR_WRITING_SERVICES_DISCOVERY_INFORMATION_HOST,
               QStringLiteral("Writing the services discovery information for host: %1."),
               1, 0);
    addMessage(RR_STARTING_SELF_DISCOVERY_HOST, QStringLiteral("Starting self-discovery on host: %1."), 0, 0);
    // Here the component is %1 and the host %2, the reverse of the rows that begin with "Host %1".
    // An argument list in the usual order would name the component as the host.
    addMessage(RR_SENDING_SELF_DISCOVERY_COMPONENT_HOST,
               QStringLiteral("Sending self-discovery component %1 to host: %2."),
               2, 0);
    addMessage(RR_FINISHED_DISCOVERY_HOST, QStringLiteral("Finished discovery for host: %1."), 0, 0);
    addMessage(RR_SHUTDOWN_DISCOVERY_MANAGER, QStringLiteral("Shutdown the discovery manager."), 1, 0);
    // The client has codes of its own even where its texts resemble the manager's. The text record
    // goes by host, so the wording is what tells a reader which of the two programs spoke.
    addMessage(RR_INITIALIZING_DISCOVERY_CLIENT, QStringLiteral("Initializing discovery client."), 0, 0);
    // Five arguments on five lines: directory, two ports, instance and the remote flag. The ports
    // and the flag must be turned into text first, and the caller port comes before the message
    // port.
    addMessage(RR_DISCOVERY_CLIENT_SETTINGS,
               QStringLiteral("Temp Dir: %1\nCaller Port: %2\nMessage Port: %3\n"
                              "Instance ID: %4\nIs Remote: %5."),
               2, 0);
    addMessage(RR_RECEIVING_DISCOVERY_CLIENT_TOOLS_XML_FILE,
               QStringLiteral("Receiving discovery client tools XML file."),
               1, 0);
    addMessage(RR_VERIFYING_DISCOVERY_CLIENT_TOOLS_XML_FILE,
               QStringLiteral("Verifying discovery client tools XML file."),
               1, 0);
    addMessage(RR_FAILED_INITIALIZE_DISCOVERY_CLIENT_TOOLS_XML,
               QStringLiteral("Failed to initialize discovery client tools XML."),
               1, 2);
    addMessage(RR_ACCESSING_PCI_DEVICES_REGISTRY,
               QStringLiteral("Accessing the PCI devices registry."),
               1, 0);
    // Speaks of a key but has no marker for it. An argument with the key would be dropped, so the
    // key cannot be found in the log through this code.
    addMessage(RR_PCI_REGISTRY_OPEN_FAILED,
               QStringLiteral("Failed to open the PCI registry with the key specified."),
               1, 2);
    addMessage(RR_STARTING_DISCOVERY_CLIENT, QStringLiteral("Starting discovery client."), 0, 0);
    addMessage(RR_ESTABLISHING_CONNECTION_DISCOVERY_MANAGER,
               QStringLiteral("Establishing connection to the discovery manager."),
               2, 0);
    addMessage(RR_DISCOVERY_CLIENT_CONNECTED_DISCOVERY_MANAGER,
               QStringLiteral("Discovery client connected to the discovery manager."),
               1, 0);
    // The manager logs "Starting" and the client "Executing" for the same kind of discovery. Both
    // are level 0, so both can appear in the log of one run without either being a duplicate.
    addMessage(RR_EXECUTING_SOFTWARE_DISCOVERY_HOST,
               QStringLiteral("Executing software discovery on host: %1."),
               0, 0);
    addMessage(RR_SOFTWARE_DISCOVERY_TOOL_NOT_SET,
               QStringLiteral("Software discovery tool is not set for host: %1."),
               2, 2);
    // Running the tool is level 1 and lies between the level 0 messages for the start and the
    // result, so a text record at logLevel() 0 shows just those two.
    addMessage(RR_EXECUTING_SOFTWARE_DISCOVERY_TOOL,
               QStringLiteral("Executing software discovery tool."),
               1, 0);
    addMessage(RR_FINISHED_SOFTWARE_DISCOVERY_SUCCESSFULLY_HOST,
               QStringLiteral("Finished software discovery successfully on host: %1."),
               0, 0);
    addMessage(RR_SOFTWARE_DISCOVERY_FAILED_HOST,
               QStringLiteral("Software discovery failed on host: %1."),
               0, 2);
    addMessage(RR_EXECUTING_SERVICES_DISCOVERY_HOST,
               QStringLiteral("Executing services discovery on host: %1."),
               0, 0);
    addMessage(RR_SERVICES_DISCOVERY_TOOL_NOT_SET,
               QStringLiteral("Services discovery tool is not set on host: %1."),
               2, 2);
    addMessage(RR_EXECUTING_SERVICES_DISCOVERY_TOOL,
               QStringLiteral("Executing services discovery tool."),
               1, 0);
    addMessage(RR_FINISHED_SERVICES_DISCOVERY_SUCCESSFULLY_HOST,
               QStringLiteral("Finished services discovery successfully on host: %1."),
               0, 0);
    addMessage(RR_SERVICES_DISCOVERY_FAILED_HOST,
               QStringLiteral("Services discovery failed on host: %1."),
               0, 2);
    addMessage(RR_EXECUTING_SELF_DISCOVERY_HOST,
               QStringLiteral("Executing self-discovery on host: %1."),
               0, 0);
    addMessage(RR_FINISHED_SELF_DISCOVERY_HOST, QStringLiteral("Finished self-discovery on host: %1."), 0, 0);
    addMessage(RR_SELF_DISCOVERY_FAILED_HOST, QStringLiteral("Self-discovery failed on host: %1."), 0, 2);
    addMessage(RR_EXECUTING_HARDWARE_DISCOVERY_HOST,
               QStringLiteral("Executing hardware discovery on host: %1."),
               0, 0);
    // Takes no host, unlike the software and services rows for the same condition. A host passed
    // as an argument is cut; the origin of the line still says where it came from.
    addMessage(RR_HARDWARE_DISCOVERY_TOOL_NOT_SET,
               QStringLiteral("Hardware discovery tool is not set."),
               2, 2);
    addMessage(RR_EXECUTING_HARDWARE_DISCOVERY_TOOL,
               QStringLiteral("Executing hardware discovery tool."),
               1, 0);
    addMessage(RR_FINISHED_HARDWARE_DISCOVERY_SUCCESSFULLY_HOST,
               QStringLiteral("Finished hardware discovery successfully on host: %1."),
               0, 0);
    addMessage(RR_HARDWARE_DISCOVERY_FAILED_HOST,
               QStringLiteral("Hardware discovery failed on host: %1."),
               0, 2);
    addMessage(RR_SELF_DISCOVERY_TOOL_LOGIN_HTTP_SERVER,
               QStringLiteral("Self-discovery tool login to HTTP server %1."),
               2, 0);
    // A failed login of the self-discovery tool is a warning, and so is the failed download below.
    // The server is the one argument; the reason is not part of the text.
    addMessage(RR_SELF_DISCOVERY_TOOL_LOGIN_FAILED_SERVER,
               QStringLiteral("Self-discovery tool login failed to server %1."),
               2, 1);
    // Source first, target second, the same order as in the failure row after it. One argument
    // list can thus serve both codes.
    addMessage(RR_SELF_DISCOVERY_TOOL_DOWNLOADING,
               QStringLiteral("Self-discovery tool downloading %1 to %2."),
               2, 0);
    addMessage(RR_SELF_DISCOVERY_TOOL_FAILED_DOWNLOAD,
               QStringLiteral("Self-discovery tool failed to download %1 to %2."),
               2, 1);
    addMessage(RR_STARTING_VEXA_DISCOVERY_HOST, QStringLiteral("Starting Vexa discovery on host: %1."), 0, 0);
    // The text itself says that discovery continues, which fits the warning type. The trailing
    // space of the first piece keeps "with" and "discovery" apart.
    addMessage(RR_VEXA_DISCOVERY_NOT_STARTED,
               QStringLiteral("The Vexa discovery process could not be started on host: %1. Continuing with "
                              "discovery."),
               1, 1);
    addMessage(RR_VEXA_CONFIGURATION_TOOL_ERROR,
               QStringLiteral("An error occurred executing the Vexa configuration tool."),
               2, 1);
    addMessage(RR_LKV_CONFIGURATION_TOOL_ERROR,
               QStringLiteral("An error occurred executing the LKV configuration tool."),
               2, 1);
    addMessage(RR_DISCOVERING_NETWORK_BASED_VEXA_HOST,
               QStringLiteral("Discovering network based Vexa on host: %1."),
               0, 0);
    addMessage(RR_NETWORK_VEXA_DISCOVERY_LOGIN,
               QStringLiteral("Network based Vexa discovery: login to Vexa on %1."),
               2, 0);
    // Two causes of failure with fixed texts and no marker. The address appears in the login row
    // before them, which is level 2 as well and so shows at the same setting.
    addMessage(RR_NETWORK_VEXA_DISCOVERY_BAD_CREDENTIALS,
               QStringLiteral("Network based Vexa discovery: Bad username or password."),
               2, 2);
    addMessage(RR_NETWORK_VEXA_DISCOVERY_CONNECTION_ERROR,
               QStringLiteral("Network based Vexa discovery: Connection error."),
               2, 2);
    addMessage(RR_HOST_NEITHER_VEXA_NOR_VEXA2,
               QStringLiteral("The specified host is neither Vexa nor Vexa2."),
               2, 2);
    addMessage(RR_EXECUTING_QLX_DISCOVERY_HOST, QStringLiteral("Executing QLX discovery on host: %1."), 0, 0);
    // The component is %1 and the place it is extracted to is %2. Two plain strings would select
    // the repository overload, so they have to go as a list.
    addMessage(RR_EXTRACTING_QLX_COMPONENT, QStringLiteral("Extracting QLX component %1 to %2."), 2, 0);
    addMessage(RR_EXECUTING_LINKVANE_DISCOVERY_HOST,
               QStringLiteral("Executing Linkvane discovery on host: %1."),
               0, 0);
    // The linkvane being logged in to is an argument. The two failure rows that follow take none,
    // so this line is the one that identifies the device.
    addMessage(RR_LINKVANE_DISCOVERY_LOGGING_LINKVANE,
               QStringLiteral("Linkvane discovery: logging in to linkvane %1."),
               2, 0);
    addMessage(RR_LINKVANE_DISCOVERY_BAD_CREDENTIALS,
               QStringLiteral("Linkvane discovery: Bad username or password."),
               2, 2);
    addMessage(RR_LINKVANE_DISCOVERY_CONNECTION_ERROR,
               QStringLiteral("Linkvane discovery: Connection error."),
               0, 2);
    addMessage(RR_DISCOVERY_CLIENT_FINISHED_HOST, QStringLiteral("Finished discovery on host: %1."), 0, 0);
    // Names the component but not the host, while the row before it names the host. The origin of
    // the line ties the two together.
    addMessage(RR_STARTING_SELF_DISCOVERY_COMPONENT,
               QStringLiteral("Starting self-discovery for the component %1."),
               0, 0);
    addMessage(RR_SELF_DISCOVERY_NO_VALID_ARGUMENTS,
               QStringLiteral("No valid arguments to execute the self-discovery."),
               2, 0);
    addMessage(RR_SHUTDOWN_DISCOVERY_CLIENT, QStringLiteral("Shutdown the discovery client."), 2, 0);
    // The state is in the code and the argument follows the colon. A call without an argument
    // would end the line in kNone, so it cannot be used as a bare on or off message.
    addMessage(RR_WINDOWS_FIREWALL_ON, QStringLiteral("Windows firewall is on: %1."), 0, 0);
    addMessage(RR_WINDOWS_FIREWALL_OFF, QStringLiteral("Windows firewall is off: %1."), 0, 0);
    addMessage(RR_FIREWALL_EXCEPTION,
               QStringLiteral("An exception occurred processing the firewall. Exception error string %1."),
               0, 2);
    // The port is text, as in the other socket rows. These are level 2, so port numbers stay out
    // of the text records unless the full detail is asked for.
    addMessage(RR_CONNECTING_OPERATION_MANAGER_SOCKET,
               QStringLiteral("Connecting operation manager server socket at port: %1."),
               2, 0);
    addMessage(RR_CALLER_SOCKET_READY,
               QStringLiteral("Caller socket is connected and ready to communicate at port: %1."),
               2, 0);
    // Installation on a remote host and on the local one have parallel sets of rows for start,
    // agent and outcome. Most of the agent rows carry no marker, so the host is seen in this
    // opening line and in the origin.
    addMessage(RR_STARTING_INSTALLATION_REMOTE_HOST,
               QStringLiteral("Starting installation on remote host: %1."),
               0, 0);
    addMessage(RR_STARTING_REMOTE_INSTALL_CLIENT_AGENT,
               QStringLiteral("Starting remote install client agent."),
               1, 0);
    addMessage(RR_REMOTE_INSTALL_CLIENT_AGENT_RETURNED_ERROR,
               QStringLiteral("Remote install client agent returned error."),
               0, 2);
    addMessage(RR_REMOTE_INSTALL_CLIENT_AGENT_RETURNED_SUCCESS,
               QStringLiteral("Remote install client agent returned success."),
               1, 0);
    addMessage(RR_REMOTE_INSTALL_CLIENT_AGENT_STARTED,
               QStringLiteral("Remote install client agent started."),
               1, 0);
    addMessage(RR_STARTING_INSTALLATION_LOCAL_HOST,
               QStringLiteral("Starting installation on local host: %1."),
               0, 0);
    addMessage(RR_STARTING_LOCAL_INSTALL_CLIENT_AGENT,
               QStringLiteral("Starting local install client agent."),
               1, 0);
    addMessage(RR_LOCAL_INSTALL_CLIENT_AGENT_RETURNED_ERROR,
               QStringLiteral("Local install client agent returned error."),
               1, 2);
    addMessage(RR_LOCAL_INSTALL_CLIENT_AGENT_RETURNED_SUCCESS,
               QStringLiteral("Local install client agent returned success."),
               1, 0);
    addMessage(RR_LOCAL_INSTALL_CLIENT_UNABLE_RUN,
               QStringLiteral("Local install client unable to run."),
               0, 2);
    // Whatever the exception says goes in as one argument. Quotes, bars and line feeds in it are
    // escaped by escapeArgument, so the message can be passed as it is.
    addMessage(RR_EXCEPTION_STARTING_REMOTE_AGENT,
               QStringLiteral("Exception starting remote agent: %1."),
               0, 2);
    // The file name is written into the text. If the session file were ever renamed, this row and
    // the next would have to follow.
    addMessage(RR_SESSION_FILE_NAME, QStringLiteral("Session file name 'Session.xml'."), 2, 0);
    addMessage(RR_SESSION_FILE_NOT_FOUND,
               QStringLiteral("Cannot find the session file 'Session.xml'."),
               2, 1);
    addMessage(RR_REMOTE_INSTALL_CLIENT_AGENT_EXITED,
               QStringLiteral("Remote install client agent has exited normally."),
               2, 0);
    addMessage(RR_RECEIVING_COMPONENT_LOG_FILE, QStringLiteral("Receiving component log file %1."), 1, 0);
    addMessage(RR_COMPONENT_LOG_FILE_MISSING, QStringLiteral("Component log file %1 does not exist."), 1, 1);
    // Has no marker, since the name is fixed in the text, but the row for the missing file does
    // take the name as %1. Sent without it, that row would report that file kNone does not exist.
    addMessage(RR_RECEIVING_INSTALL_RESULT_FILE,
               QStringLiteral("Receiving install result file 'InstallResults.xml'."),
               1, 0);
    addMessage(RR_INSTALL_RESULT_FILE_MISSING,
               QStringLiteral("Install result file %1 does not exist."),
               1, 1);
    addMessage(RR_RECEIVING_INSTALL_CLIENT_LOG_FILE,
               QStringLiteral("Receiving install client log file 'InstallClient.log'."),
               1, 0);
    addMessage(RR_INSTALL_CLIENT_LOG_FILE_MISSING,
               QStringLiteral("Install client log file 'InstallClient.log' does not exist."),
               1, 1);
    addMessage(RR_INSTALL_MANAGER_SHUTTING_DOWN_HOST,
               QStringLiteral("Install manager is shutting down on host: %1."),
               1, 0);
    // Exit code first, then status. The install client's row uses the same order, while the
    // engine's row for an ended process puts the status first.
    addMessage(RR_INSTALL_MANAGER_FINISHED,
               QStringLiteral("Install manager finished with exit code %1 and status %2."),
               2, 0);
    addMessage(RR_INSTALL_MANAGER_RETURNED_ERROR,
               QStringLiteral("Install manager returned an error %1."),
               0, 2);
    addMessage(RR_INSTALL_MANAGER_NOT_INDEPENDENT,
               QStringLiteral("Install manager program cannot be run independently."),
               0, 0);
    // The first three connection failures say everything in their text. Only the unknown error
    // takes an argument, because there the code alone would not tell what went wrong.
    addMessage(RR_INSTALL_MANAGER_CONNECTION_REFUSED,
               QStringLiteral("Install manager: Install client refused the connection."),
               1, 2);
    addMessage(RR_INSTALL_MANAGER_CLIENT_HOST_NOT_FOUND,
               QStringLiteral("Install manager: Install client host not found."),
               1, 2);
    addMessage(RR_INSTALL_MANAGER_SOCKET_ERROR,
               QStringLiteral("Install manager: Install client socket error."),
               1, 2);
    addMessage(RR_INSTALL_MANAGER_UNKNOWN_ERROR,
               QStringLiteral("Install manager: Install client returned an unknown error %1."),
               1, 2);
    addMessage(RR_READING_INSTALL_INPUT_FILE,
               QStringLiteral("Reading install input file 'InstallInput.xml'."),
               1, 0);
    addMessage(RR_INSTALL_INPUT_FILE_ERROR,
               QStringLiteral("Error in reading input file 'InstallInput.xml'."),
               1, 2);
    // The count must be converted to text by the caller. An empty run has a separate row next to
    // it, so a zero does not need to be reported here.
    addMessage(RR_TOTAL_NUMBER_COMPONENTS_INSTALLED,
               QStringLiteral("Total number of components to be installed: %1."),
               0, 0);
    addMessage(RR_NO_COMPONENTS_NEED_INSTALLED, QStringLiteral("No components need to be installed."), 0, 0);
    addMessage(RR_REMOTE_INSTALLATION_SELECTED, QStringLiteral("Remote installation selected."), 0, 0);
    addMessage(RR_LOCAL_INSTALLATION_SELECTED, QStringLiteral("Local installation selected."), 0, 0);
    // Two sockets of the remote client, for messages and for commands, have separate rows with the
    // port as the argument. The local client connects to the manager directly and has a single
    // row.
    addMessage(RR_REMOTE_INSTALL_CLIENT_MESSAGE_SOCKET,
               QStringLiteral("Remote install client connected to message server socket at port: %1."),
               2, 0);
    addMessage(RR_REMOTE_INSTALL_CLIENT_CMD_SOCKET,
               QStringLiteral("Remote install client connecting CMD server socket at port: %1."),
               2, 0);
    addMessage(RR_LOCAL_INSTALL_CLIENT_MANAGER_SOCKET,
               QStringLiteral("Local install client connected to install manager server socket at port: %1."),
               2, 0);
    addMessage(RR_DOWNLOADING_COMPONENT, QStringLiteral("Downloading component %1."), 0, 0);
    addMessage(RR_SOURCE_FILE_INVALID_URL, QStringLiteral("Source file has invalid URL of %1."), 1, 2);
    // The list of protocols is fixed text. Supporting another one means changing this row too, as
    // no argument can add to it.
    addMessage(RR_DOWNLOAD_PROTOCOLS_SUPPORTED,
               QStringLiteral("Currently download supports the following protocol(s): HTTP."),
               2, 1);
    addMessage(RR_INSTALL_CLIENT_HTTP_LOGIN,
               QStringLiteral("Install client logging into HTTP server on: %1."),
               1, 0);
    addMessage(RR_INSTALL_CLIENT_HTTP_LOGIN_FAILED,
               QStringLiteral("Install client failed to log on to the HTTP server on: %1."),
               1, 2);
    // From %1 to %2: source before target. The failure row keeps these positions and adds the
    // error as %3, so its list is this one with one more entry.
    addMessage(RR_INSTALL_CLIENT_DOWNLOADING_FILE,
               QStringLiteral("Install client downloading file from %1 to %2."),
               1, 0);
    addMessage(RR_INSTALL_CLIENT_DOWNLOAD_FAILED,
               QStringLiteral("Install client failed to download file from %1 to %2 with error: %3."),
               1, 2);
    addMessage(RR_COMPONENT_DOWNLOAD_FINISHED,
               QStringLiteral("Downloading the component %1 successfully finished."),
               1, 0);
    addMessage(RR_COMPONENT_DOWNLOAD_FAILED, QStringLiteral("Failed to download the component %1."), 1, 0);
    // Checking, failure to open and availability form one sequence for a component file, all at
    // level 1 and all with the file as the single argument. A complete check leaves the first line
    // and one of the other two.
    addMessage(RR_CHECKING_ACCESS_COMPONENT_FILE,
               QStringLiteral("Checking access to the component file %1."),
               1, 0);
    addMessage(RR_UNABLE_OPEN_COMPONENT_FILE, QStringLiteral("Unable to open the component file %1."), 1, 2);
    addMessage(RR_COMPONENT_FILE_AVAILABLE, QStringLiteral("Component file %1 is available."), 1, 0);
    addMessage(RR_COMPONENT_PROCESSED, QStringLiteral("Component %1 has been processed."), 1, 0);
    addMessage(RR_UNABLE_START_COMPONENT_PROCESS, QStringLiteral("Unable to start component process."), 1, 2);
    addMessage(RR_UNABLE_START_QLX_INSTALL_PROCESS,
               QStringLiteral("Unable to start QLX install process."),
               1, 2);
    addMessage(RR_INSTALL_CLIENT_SHUTTING_DOWN, QStringLiteral("Install client shutting down."), 1, 0);
    // Level 2, whereas an error returned by the client is level 0 in the next row. A text record
    // at a low setting thus shows the error but not an ordinary finish.
    addMessage(RR_INSTALL_CLIENT_FINISHED,
               QStringLiteral("Install client finished with exit code %1 and status %2."),
               2, 0);
    addMessage(RR_INSTALL_CLIENT_RETURNED_ERROR,
               QStringLiteral("Install client returned an error %1."),
               0, 2);
    // The last rows give the result for one component and are all level 0, so they reach the text
    // record at the lowest setting. The type grades them: success is information, an abnormal exit
    // or a cancellation is a warning, and an access error is an error.
    addMessage(RR_COMPONENT_INSTALLED_SUCCESSFULLY,
               QStringLiteral("Component %1 was installed successfully."),
               0, 0);
    addMessage(RR_COMPONENT_ABNORMAL_EXIT,
               QStringLiteral("Could not run component %1: Abnormal exit."),
               0, 1);
    addMessage(RR_COMPONENT_CANCELED_SYSTEM_SHUTDOWN,
               QStringLiteral("Component %1 canceled due to system shutdown initiation."),
               0, 1);
    addMessage(RR_COMPONENT_CANCELED_BY_USER,
               QStringLiteral("Installation of the component %1 was canceled by the user."),
               0, 1);
    // Names the component that was canceled. Which component had the access error is not part of
    // the text, so it needs a message of its own.
    addMessage(RR_COMPONENT_CANCELED_ACCESS_ERROR,
               QStringLiteral("Component %1 was canceled due to access error to one of the components."),
               0, 2);
}
