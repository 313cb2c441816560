// Keeps the support library non-empty until its helpers arrive.
namespace loopmix_test_support {}
