/// Attributes, visibility and a raw field name pass through.
    #[derive(FromRef)]
    pub struct Decorated {
        /// The number.
        #[cfg_attr(any(), from_ref(skip))]
        pub(crate) r#type: u32,
    }
