# Factory defaults that a distributor may change without touching the code.
set(NIMBO_DEFAULT_TELNET_PASSWORD "kzwpd" CACHE STRING "Factory default of the telnet password")
set(NIMBO_DEFAULT_APRSIS_PASS "80716" CACHE STRING "Factory default of the APRS-IS pass code")
set(NIMBO_DEFAULT_NTP_SERVER "pool.ntp.org" CACHE STRING "Factory default NTP server host")
set(NIMBO_DEFAULT_WU_NORMAL_SERVER "weatherstation.wunderground.com" CACHE STRING
    "Factory default WeatherUnderground normal upload host")
set(NIMBO_DEFAULT_WU_RAPIDFIRE_SERVER "rtupdate.wunderground.com" CACHE STRING
    "Factory default WeatherUnderground rapid-fire upload host")
set(NIMBO_DEFAULT_APRSIS_REGIONAL_SERVER "euro.aprs2.net" CACHE STRING
    "Regional APRS-IS server used when a configuration file names none")

configure_file(${CMAKE_CURRENT_LIST_DIR}/FactoryDefaults.h.in
               ${CMAKE_BINARY_DIR}/generated/nimbo/FactoryDefaults.h @ONLY)
