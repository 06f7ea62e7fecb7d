# Code that several test programs share, each compiled once as a library of
# its own. A test program links the ones it uses.
set(_t ${PROJECT_SOURCE_DIR}/tests)

# Test data folders, recording message boxes, company fixtures and the data
# modules' fixtures (both engines).
pelorn_add_test_support(pelorn_test_data
  SOURCES ${_t}/data/DataTestSupport.cpp ${_t}/data/DataModuleTestSupport.cpp ${_t}/data/KillLoopSupport.cpp
  LINKS pelorn_data
)
# A company with the ledger data module open.
pelorn_add_test_support(pelorn_test_ledger
  SOURCES ${_t}/ledger/data/LedgerTestSupport.cpp
  LINKS pelorn_ledger_data pelorn_test_data
)
# A company with the fixed-assets module open on it.
pelorn_add_test_support(pelorn_test_assets
  SOURCES ${_t}/assets/data/AssetsTestSupport.cpp
  LINKS pelorn_assets_data pelorn_test_ledger
)
# The same company with the documents module open, ready for posting
# assets, and the events of a month to post.
pelorn_add_test_support(pelorn_test_assets_posting
  SOURCES ${_t}/assets/data/AssetPostingSupport.cpp
  LINKS pelorn_documents_data pelorn_test_assets
)
# Loopback HTTP and FTP servers for the transfer tests.
pelorn_add_test_support(pelorn_test_loopback
  SOURCES ${_t}/platform/net/LoopbackHttpServer.cpp ${_t}/platform/net/LoopbackFtpServer.cpp
  LINKS Qt6::Core
)
# Update catalogues and archives made by the tests.
pelorn_add_test_support(pelorn_test_update
  SOURCES ${_t}/admin/update/UpdateTestSupport.cpp
  LINKS pelorn_admin_update
)
# A table shown through the data-aware controls.
pelorn_add_test_support(pelorn_test_controls
  SOURCES ${_t}/foundation/forms/DataControlsSupport.cpp
  LINKS pelorn_foundation_forms Qt6::Test
)
# The window framework's fixtures: the main-window link, answered questions,
# the mail client, a proving agenda window.
pelorn_add_test_support(pelorn_test_framework
  SOURCES
    ${_t}/framework/FrameworkTestSupport.cpp
    ${_t}/framework/QFAskTestSupport.cpp
    ${_t}/framework/MailTestSupport.cpp
    ${_t}/framework/AgendaTestSupport.cpp
  LINKS pelorn_framework pelorn_test_data Qt6::Test
)
# The main window with a company, users and the companies manager.
pelorn_add_test_support(pelorn_test_company_forms
  SOURCES ${_t}/company/forms/CompanyFormsTestSupport.cpp ${_t}/company/forms/MainWindowTestSupport.cpp
  LINKS pelorn_company_forms pelorn_shell pelorn_test_framework pelorn_test_data Qt6::Test
)
# A company with the ledger and the invoicing and warehouse data module
# open, filled with warehouses, movement types, parameters and price-list
# items.
pelorn_add_test_support(pelorn_test_warehouse
  SOURCES ${_t}/warehouse/data/WarehouseTestSupport.cpp
  LINKS pelorn_invoicing_data pelorn_test_ledger
)
# A company of 2008 with the ledger and the payroll data module open, and
# the payroll data the module's tests share.
pelorn_add_test_support(pelorn_test_payroll
  SOURCES ${_t}/payroll/PayrollTestSupport.cpp
  LINKS pelorn_payroll_data pelorn_test_ledger
)
# Workbook files made by the tests: Excel 97 workbooks from the BIFF8
# record layout, Office Open XML workbooks from their parts.
pelorn_add_test_support(pelorn_test_workbooks
  SOURCES ${_t}/platform/xlsx/WorkbookTestSupport.cpp
  LINKS pelorn_archive
)
