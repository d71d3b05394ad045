#[derive(FromRef)]
    pub(crate) struct CountingTuple(pub(crate) super::Counted, pub(crate) &'static str);
