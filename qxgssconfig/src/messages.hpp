// Every text the compiler prints, in one place. Formats are printf formats.
#pragma once

namespace qx::msg {

// Driver, standard output.
inline constexpr const char* kUsage = "Usage: qxgssconfig LibXMLFile UserXMLFile OutputBinFile\n";
// Carries no conversion specifiers; only the names ending in Format here take arguments.
inline constexpr const char* kProblemMerging = "\t\tProblem in MERGING FILES \n\n";
// %s takes the name of the binary file written.
inline constexpr const char* kWrittenFormat = "\n\n Output has been written to Binary file \"%s\" \n\n";
inline constexpr const char* kNoLegalValues = "\n\n Error in Library File (No LegalValues section) \n\n";
inline constexpr const char* kCorrectLibrary = "\n\n\t\tCORRECT THE ERROR IN LIBRARY XML FILE\n\n";
inline constexpr const char* kCorrectUser = "\n\n\t\tCORRECT THE ERROR IN USER XML FILE\n\n";
// Ends in a space with no newline, so whatever is printed next continues the line.
inline constexpr const char* kNoConfigFileType =
    "\n\n Error: There is no ConfigFileType information in the User XML file ";
inline constexpr const char* kCorrectXmlFiles = "\n\n\t\tCORRECT THE ERROR IN XML FILES\n\n";
inline constexpr const char* kCorrectGlobalQops = "\n\n\t\tCORRECT THE GLOBAL QOPS THAT ARE NOT SUPPORTED\n\n";
inline constexpr const char* kCorrectMechQops = "\n\n\t\tCORRECT THE MECH QOPS THAT ARE NOT VALID\n\n";

// Driver and writer, perror-style reports on standard error.
inline constexpr const char* kOpenError = "Error in Opening file";
// As a perror-style prefix it carries no newline; perror adds the colon, the system's reason and
// the newline itself.
inline constexpr const char* kChmodError = "Error in changing permissions";
// Unlike the prefixes above, this text ends in its own newline.
inline constexpr const char* kWriteError = "Error: Could not write qxgssconfig.bin.\n";
// Writer, standard output.
inline constexpr const char* kInsufficientMemory = "Error: insufficient memory\n";

// Schema search, standard error.
inline constexpr const char* kOutOfVirtualMemorySchema = "Out of Virtual Memory";
// Names the schema file by its fixed name.
inline constexpr const char* kSchemaNotFound = "QxgssConfigFile.xsd not found...can't continue\n";

// String pool, standard error.
inline constexpr const char* kOutOfVirtualMemory = "Out of virtual memory\n";
// Token splitting, standard output.
inline constexpr const char* kMemAllocation = "Error in mem allocation ";

// XML library start-up and parse exceptions, standard error.
inline constexpr const char* kInitError = "Error during Xerces-c Initialization.\n";
// These pieces are printed around the XML library's own text; their trailing colons and spaces
// lead into the message that follows.
inline constexpr const char* kInitExceptionMessage = "  Exception message:";
inline constexpr const char* kOutOfMemoryException = "OutOfMemoryException\n";
inline constexpr const char* kParseErrorMessage = "An error occurred during parsing\n   Message: ";
inline constexpr const char* kDomErrorStart = "\nDOM Error during parsing: '";
inline constexpr const char* kDomErrorCode = "DOMException code is:  ";
inline constexpr const char* kDomErrorMessage = "Message is: ";
inline constexpr const char* kUnknownParseError = "An error occurred during parsing\n ";

// Parser error reports, standard error.
inline constexpr const char* kErrorAtFile = "Error at FILE: \"";
// The pieces of one report: file, line and message, with kColumn for the column; the quote opened
// before the file name is closed at the start of this piece.
inline constexpr const char* kErrorLine = "\",LINE: ";
inline constexpr const char* kErrorMessage = "\n   MESSAGE: ";
// The fatal form spaces its pieces slightly differently from the plain error above.
inline constexpr const char* kFatalAtFile = "Fatal Error at FILE: \"";
inline constexpr const char* kFatalLine = "\", LINE: ";
inline constexpr const char* kFatalMessage = "\n  MESSAGE: ";
inline constexpr const char* kColumn = ", COLUMN: ";

// Input files refused before parsing, standard error; the path as typed.
inline constexpr const char* kInputNotRegularFormat = "Error: \"%s\" is not a regular file; can't continue\n";
// %s takes the path and %lu an unsigned long, which is why RefuseTooLarge casts kMaxInputBytes to
// unsigned long.
inline constexpr const char* kInputTooLargeFormat = "Error: \"%s\" is larger than %lu bytes; can't continue\n";
inline constexpr const char* kInputHasNulFormat = "Error: \"%s\" holds a NUL character; can't continue\n";
// The path goes in as typed, since it is the text that failed conversion to the local code page.
inline constexpr const char* kPathNotLocalTextFormat = "Error: the path \"%s\" is not text of the local code page; can't continue\n";
inline constexpr const char* kDoctypeFormat =
    "Error: \"%s\" has a DOCTYPE declaration, which a configuration file must not have; can't continue\n";

// LegalValues validation, standard output.
inline constexpr const char* kNameLengthFormat = "\n\n\t\tError in Length of %s=%s ";
// As in kNameLengthFormat above, %s takes the attribute name and then %s its value, the order in
// which CheckAttributeLegal passes them.
inline constexpr const char* kIllegalAttributeFormat = "\n\n\t\tError in %s=%s ";
// %s takes the single word of a text that failed.
inline constexpr const char* kIllegalTextFormat = "\n\n\t\tError in %s ";

// Mechanism rules, standard output.
inline constexpr const char* kNoNegotiationFormat =
    "\n\n\t\tError  : '%s' does not support Negotiation; appropriate value for its "
    "'DefaultNegotiatingMechanism' property is \"no\".";
inline constexpr const char* kMultipleDefaults = "\n\n\t\tError : More than one Default Mechanisms are not allowed";
inline constexpr const char* kMultipleDefaultNegotiating =
    "\n\n\t\tError : Multiple default negotiating mechanisms were found; at most, only one may be the default.";
// %s takes the mechanism names as one string.
inline constexpr const char* kDefaultNegotiatingListFormat =
    "\n\n\t\tDefaultNegotiatingMechanism property is set to \"yes\" for Mechanisms : %s";

// QOP rules, standard output.
inline constexpr const char* kNoCipherSuites = "\n\n\t\tWarning : Unable to validate Global QOPs (CipherSuite data unavailable)";
// Two %s arguments fill the parenthesis in order.
inline constexpr const char* kNotInLegalValuesFormat = "\n\n\t\tWarning : Unable to validate Global QOPs (%s %s not in LegalValues)";
// Three %s: the QOP's name, then the attribute name and its value.
inline constexpr const char* kUnsupportedGlobalQopFormat =
    "\n\n\t\tError : Global QOP: %s \n\t\t        has an unsupported attribute: %s=%s";
inline constexpr const char* kInvalidGlobalQopNameFormat = "\n\n\t\tError : Invalid Global QOP name: %s";
inline constexpr const char* kLegacyTooMany = "\n\n\t\tError : Legacy Mech QOP (Value=\"0\") has more than one Global QOP mapped.";
inline constexpr const char* kNoGlobalQopMappedFormat = "\n\n\t\tError : Mech QOP (Value=\"%s\") has no Global QOP mapped.";
inline constexpr const char* kLegacyNeeds128a =
    "\n\n\t\tError : When Legacy Mech QOP (Value=\"0\") is enabled, default Mech QOP (Value=\"Default\")";
// The two halves of one message; the second starts on a new line, indented to follow the first.
inline constexpr const char* kLegacyNeeds128b =
    "\n\t\t        should be defined and must be mapped to a Global QOP with 128 bit Key Length.";
inline constexpr const char* kKeySizeWarningA =
    "\n\n\t\tWarning : Configuration contains key sizes other than 128. Java Clients will require";
// Continues kKeySizeWarningA on a new, aligned line.
inline constexpr const char* kKeySizeWarningB = "\n\t\t          a Java Security Policy to support the specified configuration.";

// Capacities the compiler refuses to exceed, standard error.
inline constexpr const char* kTooManyElementsFormat =
    "Error: a configuration document has more than %d elements; can't continue\n";
// %d takes the capacity as an int, as in kTooManyElementsFormat above.
inline constexpr const char* kTooManyAttributesFormat =
    "Error: a configuration document has more than %d attributes; can't continue\n";
inline constexpr const char* kTooManyTextsFormat =
    "Error: a configuration document has more than %d text values; can't continue\n";
inline constexpr const char* kTooDeepFormat =
    "Error: a configuration document nests elements more than %d deep; can't continue\n";
// %s takes the element name first, then %d the child limit.
inline constexpr const char* kTooManyChildrenFormat =
    "Error: element '%s' has more than %d child elements; can't continue\n";
inline constexpr const char* kTooManyMechanismsFormat =
    "Error: the configuration has more than %d Mechanism elements; can't continue\n";
inline constexpr const char* kMechanismListTooLongFormat =
    "Error: the list of default negotiating mechanisms is longer than %d characters; can't continue\n";

// Output targets the writer refuses, standard error; the path as typed.
inline constexpr const char* kOutputIsDirectoryFormat = "Error: output \"%s\" is a directory; can't continue\n";
// %s takes the output path as typed.
inline constexpr const char* kOutputUnsupportedFormat =
    "Error: output \"%s\" is neither a regular file, a character device nor a FIFO; can't continue\n";

}  // namespace qx::msg
